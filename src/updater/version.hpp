#pragma once

#include <optional>
#include <string_view>

#include "identity.hpp"

namespace vantrel_orvane_lib::updater {

using Version = config::SemanticVersion;

// The version in `text`, or nothing when it is not a semantic version. The result views `text`.
std::optional<Version> parse_version(std::string_view text);

// Semantic-version precedence: numbers, then a pre-release sorts before its release and
// pre-release identifiers compare one by one (numeric ones as numbers, below alphanumeric
// ones); build metadata is ignored. Negative, zero or positive like strcmp.
int compare_versions(const Version& a, const Version& b);

inline bool is_newer(const Version& candidate, const Version& running) {
  return compare_versions(candidate, running) > 0;
}

}  // namespace vantrel_orvane_lib::updater
