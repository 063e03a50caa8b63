#include "commands.hpp"

#include "identity.hpp"

namespace vantrel_orvane_lib::commands {

std::string get_app_info() {
  return std::string(config::kProductName) + " v" + std::string(config::kVersion);
}

std::string get_platform() { return "linux"; }

}  // namespace vantrel_orvane_lib::commands
