#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vantrel_orvane_lib::platform {

enum Modifier : std::uint8_t {
  kCtrl = 1 << 0,
  kAlt = 1 << 1,
  kShift = 1 << 2,
  kSuper = 1 << 3,
  kLevel3 = 1 << 4,  // AltGr: never in a combination, only among keys held down
};

// A keyboard combination: modifiers and one key. `key` is canonical: an upper-case letter or
// digit, another single character, or a name such as "Space", "Enter", "F5", "Up".
struct Accelerator {
  std::uint8_t modifiers = 0;
  std::string key;

  // "Control+Shift+Space": the same text for every spelling of the same combination.
  std::string canonical() const;
  bool operator==(const Accelerator&) const = default;
};

// Why a text is not a combination; the text names the faulty part.
struct AcceleratorError {
  std::string detail;
};

// Reads the combinations the web UI writes: parts joined with "+", modifiers first
// (Control/Ctrl, Alt/Option, Shift, Super/Meta/Cmd/Command, CmdOrCtrl), then one key.
// Names are matched without regard to case.
std::variant<Accelerator, AcceleratorError> parse_accelerator(std::string_view text);

}  // namespace vantrel_orvane_lib::platform
