/*
 * Passes the pages' autostart commands straight to the platform object and keeps no setting of its
 * own.
 */
#include "shell/plugins/autostart_plugin.hpp"

namespace vantrel_orvane_lib::plugins {

// The commands hold a reference to `autostart`, so it must outlive their use.
AutostartPlugin::AutostartPlugin(platform::Autostart& autostart) : CommandTable("autostart") {
  add("enable", [&autostart](const Args&, dispatch::CommandCall&) -> Json {
    autostart.enable();
    return nullptr;
  });
  add("disable", [&autostart](const Args&, dispatch::CommandCall&) -> Json {
    autostart.disable();
    return nullptr;
  });
  add("is_enabled", [&autostart](const Args&, dispatch::CommandCall&) -> Json { return autostart.is_enabled(); });
}

}  // namespace vantrel_orvane_lib::plugins
