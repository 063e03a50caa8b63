/*
 * Answers the pages' questions about the application from constants in the configuration; no
 * argument is looked at.
 */
#include "shell/plugins/app_module.hpp"

#include "identity.hpp"

namespace vantrel_orvane_lib::plugins {

AppModule::AppModule() : CommandTable("app") {
  add("name", [](const Args&, dispatch::CommandCall&) -> Json { return config::kProductName; });
  add("version", [](const Args&, dispatch::CommandCall&) -> Json { return config::kVersion; });
  // The shell is built with the application: one version for both.
  add("shell_version", [](const Args&, dispatch::CommandCall&) -> Json { return config::kVersion; });
  add("identifier", [](const Args&, dispatch::CommandCall&) -> Json { return config::kIdentifier; });
  add("supports_multiple_windows", [](const Args&, dispatch::CommandCall&) -> Json { return true; });
  // These names stay in the table so that a call gets the "not supported" error instead of the
  // shell's "not found" answer.
  add_unsupported({"bundle_type", "register_listener", "remove_listener"});
}

}  // namespace vantrel_orvane_lib::plugins
