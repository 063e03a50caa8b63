#pragma once

#include <string_view>

// The error texts of text delivery. The web UI recognises a failure by the code at the start.
namespace vantrel_orvane_lib::delivery::texts {

inline constexpr std::string_view kAccessibilityDenied = "ACCESSIBILITY_DENIED";
inline constexpr std::string_view kNoFocusedElement = "NO_FOCUSED_ELEMENT";
inline constexpr std::string_view kClipboardOpenFailed = "CLIPBOARD_OPEN_FAILED: ";
inline constexpr std::string_view kClipboardSetFailed = "CLIPBOARD_SET_FAILED: ";
// Codes the web UI already knows: no synthetic input at all, and no key for V.
inline constexpr std::string_view kEventSourceFailed = "CG_EVENT_SOURCE_FAILED";
inline constexpr std::string_view kKeyboardEventFailed = "CG_KEYBOARD_EVENT_FAILED";
inline constexpr std::string_view kClipboardNotRead =
    "CLIPBOARD_NOT_READ: l’application active n’a pas lu le presse-papiers, rien n’a été collé";
inline constexpr std::string_view kTerminalMultiline =
    "TERMINAL_MULTILINE: un texte de plusieurs lignes n’est jamais tapé dans un terminal, rien n’a été collé";

}  // namespace vantrel_orvane_lib::delivery::texts
