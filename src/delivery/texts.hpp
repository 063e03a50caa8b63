#pragma once

#include <string_view>

#include "platform/accessibility.hpp"
#include "platform/clipboard.hpp"

// The error texts of text delivery. The web UI recognises a failure by the code at the start.
namespace vantrel_orvane_lib::delivery::texts {

using platform::kAccessibilityDenied;
inline constexpr std::string_view kNoFocusedElement = "NO_FOCUSED_ELEMENT";
using platform::kClipboardOpenFailed;
using platform::kClipboardSetFailed;
// Codes the web UI already knows: no synthetic input at all, and no key for V.
inline constexpr std::string_view kEventSourceFailed = "CG_EVENT_SOURCE_FAILED";
inline constexpr std::string_view kKeyboardEventFailed = "CG_KEYBOARD_EVENT_FAILED";
inline constexpr std::string_view kClipboardNotRead =
    "CLIPBOARD_NOT_READ: l’application active n’a pas lu le presse-papiers, rien n’a été collé";
inline constexpr std::string_view kTerminalMultiline =
    "TERMINAL_MULTILINE: un texte de plusieurs lignes n’est jamais tapé dans un terminal, rien n’a été collé";

}  // namespace vantrel_orvane_lib::delivery::texts
