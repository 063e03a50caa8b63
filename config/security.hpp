#pragma once

// The content security policy of every page. The service domain and the web-font origins are
// build settings (CMake cache variables, see docs/configuration.md); with self-hosted fonts
// the web-font origins are empty and left out of the policy.

#include <string_view>

#include "build_settings.hpp"

namespace vantrel_orvane_lib::config {

// The custom URL scheme under which the shell serves the stored assets: orvane://localhost/.
inline constexpr std::string_view kUrlScheme = build_settings::kUrlScheme;
inline constexpr std::string_view kUrlHost = "localhost";

// Seven directives separated by "; ", sources by single spaces.
inline constexpr std::string_view kContentSecurityPolicy = build_settings::kContentSecurityPolicy;

}  // namespace vantrel_orvane_lib::config
