#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace vantrel_orvane_lib::updater {

// The platform entry this build takes from a release manifest.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";
// A manifest is a few hundred bytes; anything past this is refused unread.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;

struct Release {
  std::string version;
  std::string url;
  std::string signature;  // the text of the archive's .minisig file
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  Json raw;  // the manifest as received
};

// The release a manifest describes, or the French reason it cannot be used. The version is
// checked to be semantic; the address is taken as given (see `address_allowed`).
Result<Release> parse_manifest(std::string_view body);

// Whether the updater may fetch `url`: HTTPS, or, in the test mode only, plain HTTP to
// 127.0.0.1.
bool address_allowed(std::string_view url, bool loopback_http_allowed);

}  // namespace vantrel_orvane_lib::updater
