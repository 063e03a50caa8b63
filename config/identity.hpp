/*
 * Holds the product's name, version and identifier as constants and checks the version text during
 * compilation. Initialising kSemanticVersion runs parse_semantic_version on kVersion through
 * semantic_version_of. The pre_release and build fields are views into the parsed text, so that
 * text must outlive the SemanticVersion.
 */
#pragma once

// The application's identity, fixed at build time.

#include <cstdint>
#include <string_view>

#include "build_settings.hpp"

namespace vantrel_orvane_lib::config {

inline constexpr std::string_view kProductName = "Vantrel Orvane";
inline constexpr std::string_view kVersion = build_settings::kVersion;
inline constexpr std::string_view kIdentifier = "com.vantrel.orvane";

// Package information; informational, nothing depends on it.
inline constexpr std::string_view kPackageName = "vantrel-orvane";
inline constexpr std::string_view kDescription = "Dictée médicale de bureau";
inline constexpr std::string_view kAuthors = "Vantrel";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string_view pre_release;
  std::string_view build;
  bool operator==(const SemanticVersion&) const = default;
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with numbers without leading zeros; nothing when the
// text is not of that form. Constant-evaluated for the version above, so a bad version does
// not build.
constexpr bool parse_semantic_version(std::string_view text, SemanticVersion& out) {
  std::uint64_t numbers[3] = {0, 0, 0};
  std::size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Checked before multiplying, so that times ten plus a digit of up to 9 cannot overflow. The
      // largest number accepted is 18446744073709551609.
      if (numbers[part] > (UINT64_MAX - 9) / 10) return false;
      numbers[part] = numbers[part] * 10 + static_cast<std::uint64_t>(text[i] - '0');
      ++i;
    }
    // Refuses a part without digits and a leading zero: "0" passes, "01" does not.
    if (i == start || (i - start > 1 && text[start] == '0')) return false;
    if (part < 2) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  auto identifiers_ok = [](std::string_view s) {
    if (s.empty()) return false;
    // True at the start and after each dot, so a leading, doubled or trailing dot is refused:
    // "rc.1" passes, "rc..1" and "rc." fail.
    bool empty_identifier = true;
    for (char c : s) {
      if (c == '.') {
        if (empty_identifier) return false;
        empty_identifier = true;
      } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-') {
        empty_identifier = false;
      } else {
        return false;
      }
    }
    return !empty_identifier;
  };
  std::string_view rest = text.substr(i);
  std::string_view pre, build;
  // The build part is cut off first because it may itself contain hyphens: "1.2.3+a-b" has build
  // "a-b" and no pre-release. A second '+' fails the character check.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    if (!identifiers_ok(build)) return false;
  }
  if (!rest.empty()) {
    if (rest.front() != '-') return false;
    pre = rest.substr(1);
    if (!identifiers_ok(pre)) return false;
  }
  // The result is written only here, so a failed parse leaves out unchanged.
  out = {numbers[0], numbers[1], numbers[2], pre, build};
  return true;
}

constexpr SemanticVersion semantic_version_of(std::string_view text) {
  SemanticVersion v;
  if (!parse_semantic_version(text, v)) throw "not a semantic version";  // a build error when constant-evaluated
  return v;
}

inline constexpr SemanticVersion kSemanticVersion = semantic_version_of(kVersion);

}  // namespace vantrel_orvane_lib::config
