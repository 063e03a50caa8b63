#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/accelerator.hpp"

namespace vantrel_orvane_lib::platform {

// Modifier keys, as a bit set of Modifier.
using Modifiers = std::uint8_t;
inline constexpr Modifiers kNoModifier = 0;

// Why a chord could not be sent.
enum class ChordFailure {
  unusable,    // no synthetic input at all (no display, no extension)
  no_keycode,  // the key has no keycode and none could be lent to it
};

struct ChordError {
  ChordFailure failure;
  std::string detail;
};

// Synthetic key strokes into whichever window has the keyboard focus. Callable from any
// thread; calls are serialised inside.
class Keys {
 public:
  virtual ~Keys() = default;

  // Whether synthetic key strokes can be sent at all.
  virtual bool available() = 0;

  // Presses the modifiers, clicks `key` (a character, as the layout's unshifted symbol, "v"),
  // releases the modifiers. Modifiers the user holds are left as they are.
  virtual std::optional<ChordError> chord(Modifiers modifiers, char32_t key) = 0;

  // Types UTF-8 text as characters, whatever the keyboard layout. "\n", "\r\n" and "\r" give
  // Return, "\t" Tab; other control characters are skipped. The error is the facility's own
  // text for the user.
  virtual Result<void> type_text(std::string_view utf8) = 0;

  // The modifiers whose keys are down now (the user's, or ours).
  virtual Modifiers held_modifiers() = 0;

  // Releases every key down that gives one of these modifiers. Never presses anything.
  virtual void release_modifiers(Modifiers modifiers) = 0;
};

// The system's synthetic input.
std::unique_ptr<Keys> make_keys();

}  // namespace vantrel_orvane_lib::platform
