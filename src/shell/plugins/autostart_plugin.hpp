#pragma once

#include "platform/autostart.hpp"
#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// `autostart`: start at login, read back from the system each time.
class AutostartPlugin : public CommandTable {
 public:
  explicit AutostartPlugin(platform::Autostart& autostart);
};

}  // namespace vantrel_orvane_lib::plugins
