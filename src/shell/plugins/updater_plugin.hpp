#pragma once

#include "plugins.hpp"
#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// `updater`: the settings (release manifest address, signature key) are in place; checking and installing come with the
// self-update, and until then each command answers that updates are not available.
class UpdaterPlugin : public CommandTable {
 public:
  explicit UpdaterPlugin(config::UpdaterSettings settings);
  const config::UpdaterSettings& settings() const { return settings_; }

 private:
  config::UpdaterSettings settings_;
};

}  // namespace vantrel_orvane_lib::plugins
