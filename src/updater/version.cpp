/*
 * Parses semantic versions and orders them by precedence, giving -1, 0 or 1. The three numbers
 * decide first, then the pre-release parts, identifier by identifier.
 */
#include "updater/version.hpp"

#include <algorithm>

namespace vantrel_orvane_lib::updater {

namespace {

// The empty test is needed because `all_of` is true on an empty range.
bool numeric(std::string_view identifier) {
  return !identifier.empty() &&
         std::all_of(identifier.begin(), identifier.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int compare_identifiers(std::string_view a, std::string_view b) {
  const bool na = numeric(a);
  const bool nb = numeric(b);
  // Compared as digits, not converted, so a long number cannot overflow: "9" against "10" is
  // settled by length.
  if (na && nb) {
    // Without leading zeros (the parser refuses them in numbers only), so length orders first.
    const auto strip = [](std::string_view s) {
      while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
      return s;
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // A numeric identifier ranks below one with letters: "1" comes before "alpha".
  if (na != nb) return na ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  if (!config::parse_semantic_version(text, version)) return std::nullopt;
  return version;
}

int compare_versions(const Version& a, const Version& b) {
  for (const auto member : {&Version::major, &Version::minor, &Version::patch}) {
    if (a.*member != b.*member) return a.*member < b.*member ? -1 : 1;
  }
  // A release outranks its pre-releases: 1.0.0 is above 1.0.0-rc.1.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  std::string_view x = a.pre_release;
  std::string_view y = b.pre_release;
  // For "rc.2" and "rc.10", the first pair ties and 2 against 10 gives -1.
  while (!x.empty() && !y.empty()) {
    const auto dx = x.find('.');
    const auto dy = y.find('.');
    const int c = compare_identifiers(x.substr(0, dx), y.substr(0, dy));
    if (c != 0) return c;
    // `npos + 1` wraps to 0 and would read the same text again, hence the test.
    x = dx == std::string_view::npos ? std::string_view{} : x.substr(dx + 1);
    y = dy == std::string_view::npos ? std::string_view{} : y.substr(dy + 1);
  }
  if (x.empty() == y.empty()) return 0;
  // With a shared start, the shorter list is lower: "alpha" comes before "alpha.1".
  return x.empty() ? -1 : 1;
}

}  // namespace vantrel_orvane_lib::updater
