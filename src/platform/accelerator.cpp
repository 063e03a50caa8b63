/*
 * Reads a key combination such as "Ctrl+Shift+A" into modifier bits and one key, and writes it
 * back in a single normal form. parse_accelerator splits the text at "+", looks up each part among
 * the modifiers and gives the last one to key_of, which resolves aliases. Failures come back as
 * AcceleratorError values with a French text. Different spellings of one combination end up as the
 * same string: "cmdorctrl+return" and "Control+Enter" both give "Control+Enter".
 */
#include "platform/accelerator.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace vantrel_orvane_lib::platform {

namespace {

std::string lower(std::string_view text) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which UTF-8
  // bytes can be in a plain char.
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Spellings are compared exactly with lower-cased input, so a row with a capital in its first
// column would not match.
struct Name {
  std::string_view spelling;  // lower case
  std::string_view canonical;
};

// Spellings that share a bit count as the same modifier, so "Ctrl+Control+A" is a duplicate. "cmd"
// alone means Super, while the "cmdorctrl" forms mean Ctrl.
constexpr std::pair<std::string_view, Modifier> kModifierNames[] = {
    {"ctrl", kCtrl},         {"control", kCtrl},       {"cmdorctrl", kCtrl}, {"commandorcontrol", kCtrl},
    {"cmdorcontrol", kCtrl}, {"commandorctrl", kCtrl}, {"alt", kAlt},        {"option", kAlt},
    {"shift", kShift},       {"super", kSuper},        {"meta", kSuper},     {"cmd", kSuper},
    {"command", kSuper},
};

// "plus" gives the "+" key a name that does not collide with the separator: "Ctrl+Plus" and
// "Ctrl++" yield the same key.
constexpr Name kKeyNames[] = {
    {"space", "Space"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"tab", "Tab"},
    {"backspace", "Backspace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "PageUp"},
    {"pagedown", "PageDown"},
    {"up", "Up"},
    {"arrowup", "Up"},
    {"down", "Down"},
    {"arrowdown", "Down"},
    {"left", "Left"},
    {"arrowleft", "Left"},
    {"right", "Right"},
    {"arrowright", "Right"},
    {"plus", "+"},
    {"minus", "-"},
    {"equal", "="},
    {"comma", ","},
    {"period", "."},
    {"slash", "/"},
    {"backslash", "\\"},
    {"semicolon", ";"},
    {"quote", "'"},
    {"backquote", "`"},
    {"bracketleft", "["},
    {"bracketright", "]"},
};

// One UTF-8 encoded code point, or nothing.
bool is_single_character(std::string_view text) {
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  // The top bits of the first byte give the length of the sequence: "é" starts with 0xC3, so 2
  // bytes are expected. A stray continuation byte gives 0 and is refused.
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  if (length == 0 || text.size() != length) return false;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) >> 6) != 0x2) return false;
  // ASCII must be visible: a literal space or a control character is refused, so the space bar has
  // to be written "Space".
  return length > 1 || std::isgraph(lead);
}

// Tries the named keys first, then function keys, the "KeyA" and "Digit5" forms, and last a single
// character. A lone "f" is too short for the function-key test and ends as the letter F.
std::variant<std::string, AcceleratorError> key_of(std::string_view part) {
  const std::string name = lower(part);
  for (const auto& k : kKeyNames)
    if (k.spelling == name) return std::string(k.canonical);
  const auto ascii_digit = [](char c) { return c >= '0' && c <= '9'; };  // ::isdigit is undefined on bytes of é
  if (name.size() >= 2 && name[0] == 'f' && std::all_of(name.begin() + 1, name.end(), ascii_digit) &&
      name.size() <= 3) {
    // At most two digits get here, so stoi cannot overflow. "f05" becomes "F5"; "f0" and "f25"
    // fall through to the error.
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  if (name.size() == 4 && name.starts_with("key") && std::isalpha(static_cast<unsigned char>(name[3])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[3]))));
  if (name.size() == 6 && name.starts_with("digit") && std::isdigit(static_cast<unsigned char>(name[5])))
    return std::string(1, name[5]);
  // Works on the original part, not the lower-cased copy. An ASCII letter is upper-cased, so "a"
  // and "A" agree; a longer character such as "é" is kept as typed.
  if (is_single_character(part)) {
    if (part.size() == 1) return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(part[0]))));
    return std::string(part);
  }
  return AcceleratorError{"touche inconnue « " + std::string(part) + " »"};
}

}  // namespace

std::string Accelerator::canonical() const {
  std::string out;
  // The order comes from this list, not from the input: "Shift+Ctrl+a" is written
  // "Control+Shift+A".
  for (const auto& [name, bit] : {std::pair{"Control", kCtrl}, {"Alt", kAlt}, {"Shift", kShift}, {"Super", kSuper}}) {
    if (modifiers & bit) {
      out += name;
      out += '+';
    }
  }
  return out + key;
}

std::variant<Accelerator, AcceleratorError> parse_accelerator(std::string_view text) {
  if (text.empty()) return AcceleratorError{"combinaison vide"};
  // Parts joined with "+"; a "+" key is written as the last part ("Ctrl++", or "+" alone).
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  // In "Ctrl++" the last two characters are the separator and the key. Both are cut off, "Ctrl" is
  // split as usual, and the "+" is added back as the final part.
  const bool plus_key = text == "+" || text.ends_with("++");
  if (plus_key) rest.remove_suffix(text == "+" ? 1 : 2);
  while (!rest.empty() || (!plus_key && parts.empty())) {
    const auto end = rest.find('+');
    parts.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    // A trailing separator leaves an empty part behind, so "Ctrl+" is reported as an empty element
    // and not accepted as "Ctrl".
    if (rest.empty()) parts.emplace_back();
  }
  if (plus_key) parts.emplace_back("+");

  Accelerator accelerator;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto part = parts[i];
    if (part.empty()) return AcceleratorError{"élément vide"};
    const std::string name = lower(part);
    const auto modifier = std::find_if(std::begin(kModifierNames), std::end(kModifierNames),
                                       [&](const auto& m) { return m.first == name; });
    // Position decides the role: the last part must be the key and those before it modifiers. So
    // "Ctrl+Shift" lacks a key, and "A+B" fails at "A".
    const bool last = i + 1 == parts.size();
    if (modifier != std::end(kModifierNames)) {
      if (last) return AcceleratorError{"aucune touche après les modificateurs"};
      if (accelerator.modifiers & modifier->second)
        return AcceleratorError{"modificateur en double « " + std::string(part) + " »"};
      // The "|" works on int, hence the cast back to the 8-bit mask.
      accelerator.modifiers = static_cast<std::uint8_t>(accelerator.modifiers | modifier->second);
      continue;
    }
    if (!last) return AcceleratorError{"« " + std::string(part) + " » n’est pas un modificateur"};
    auto key = key_of(part);
    if (auto* error = std::get_if<AcceleratorError>(&key)) return *error;
    // Reached once, for the last part. A key without modifiers, such as "F5", is accepted.
    accelerator.key = std::get<std::string>(std::move(key));
  }
  return accelerator;
}

}  // namespace vantrel_orvane_lib::platform
