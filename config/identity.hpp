#pragma once

#include <string_view>

namespace vantrel_orvane_lib::config {

inline constexpr std::string_view kProductName = "Vantrel Orvane";
inline constexpr std::string_view kVersion = "0.3.0";

}  // namespace vantrel_orvane_lib::config
