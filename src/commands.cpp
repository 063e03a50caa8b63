/*
 * Implements two argument-free commands and routes incoming calls to them by name through a fixed
 * table.
 */
#include "commands.hpp"

#include <vector>

#include "identity.hpp"

namespace vantrel_orvane_lib {

namespace commands {

std::string get_app_info() { return std::string(config::kProductName) + " v" + std::string(config::kVersion); }

std::string get_platform() {
#if defined(__linux__)
  return "linux";
#else
#error "get_platform: name the system this program is built for"
#endif
}

std::span<const dispatch::CommandEntry> table() {
  // Built on the first call and never changed afterwards, so the returned span stays valid.
  static const std::vector<dispatch::CommandEntry> entries = {
      dispatch::command("get_app_info", &get_app_info),
      dispatch::command("get_platform", &get_platform),
  };
  return entries;
}

}  // namespace commands

bool invoke_handler(dispatch::CommandCall&& call) { return dispatch::dispatch(commands::table(), call); }

}  // namespace vantrel_orvane_lib
