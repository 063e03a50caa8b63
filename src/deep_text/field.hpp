#pragma once

// What the edit commands need of the desktop: the focused field through the accessibility
// facility, and the paste of the delivery subsystem, which the start-up root hands in.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/accessibility.hpp"
#include "platform/clipboard.hpp"
#include "platform/keys.hpp"

namespace vantrel_orvane_lib::deep_text {

inline constexpr std::string_view kNoCaret = "NO_CARET";
inline constexpr std::string_view kTextUnavailable = "AX_TEXT_UNAVAILABLE";
inline constexpr std::string_view kTrackingUnsupported = "TRACKING_UNSUPPORTED";
inline constexpr std::string_view kTargetChanged = "TARGET_CHANGED";

// How long a pasted edit leaves the target before the next edit reads the field again.
inline constexpr std::chrono::milliseconds kPastedEditSettle{250};

// What the commands use of the desktop. The checks and the paste shared with text delivery come
// from the start-up root, which wires that subsystem in.
struct Desktop {
  std::shared_ptr<platform::Accessibility> accessibility;
  // "ACCESSIBILITY_DENIED" when synthetic input or the registry is out of reach, else
  // "NO_FOCUSED_ELEMENT" when no element of the active window has the focus.
  std::function<Result<platform::FocusedElement>()> focused_element;
  // Puts the text on the clipboard, sends the paste chord and waits until the target read it.
  std::function<Result<void>(std::string_view text, bool terminal)> paste;
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds) {};
  // For the selection copy: the clipboard, synthetic keys, and delivery's checks.
  std::shared_ptr<platform::Clipboard> clipboard;
  std::shared_ptr<platform::Keys> keys;
  std::function<bool()> trusted;
  std::function<bool()> focus_in_terminal;
  // Waits for the user's modifier keys to come up, then lets go of those still down.
  std::function<void()> release_held_modifiers;
};

// The field's text: its value when not empty, else the range its character count covers, else
// its value even empty; "AX_TEXT_UNAVAILABLE" when none answers.
Result<std::string> ax_text_value(platform::Accessibility& accessibility, const platform::FocusedElement& element);

}  // namespace vantrel_orvane_lib::deep_text
