#pragma once

#include <stdexcept>
#include <string>

namespace vantrel_orvane_lib::platform {

// A platform facility failed; what() is the text the caller shows or sends back.
class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace vantrel_orvane_lib::platform
