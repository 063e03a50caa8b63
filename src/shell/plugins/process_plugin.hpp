#pragma once

#include "platform/relauncher.hpp"
#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// `process`: restart and exit of the application.
class ProcessPlugin : public CommandTable {
 public:
  explicit ProcessPlugin(platform::Relauncher& relauncher);
};

}  // namespace vantrel_orvane_lib::plugins
