#pragma once

#include <string>
#include <vector>

#include "platform/autostart.hpp"
#include "platform/relauncher.hpp"
#include "platform/url_opener.hpp"
#include "plugins.hpp"
#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// Whether the shell plugin may open `url`: http, https, mailto and tel addresses only.
bool is_openable_url(std::string_view url);

// `shell`: opens http, https, mailto and tel addresses with the desktop's handler, and sends
// clicks on such links with target "_blank" there instead of a new web view.
class ShellPlugin : public CommandTable {
 public:
  explicit ShellPlugin(platform::UrlOpener& opener);
  std::string page_script() const override;
};

// `autostart`: start at login, read back from the system each time.
class AutostartPlugin : public CommandTable {
 public:
  explicit AutostartPlugin(platform::Autostart& autostart);
};

// `process`: restart and exit of the application.
class ProcessPlugin : public CommandTable {
 public:
  explicit ProcessPlugin(platform::Relauncher& relauncher);
};

// `updater`: the settings (release manifest address, signature key) are in place; checking and installing come with the
// self-update, and until then each command answers that updates are not available.
class UpdaterPlugin : public CommandTable {
 public:
  explicit UpdaterPlugin(config::UpdaterSettings settings);
  const config::UpdaterSettings& settings() const { return settings_; }

 private:
  config::UpdaterSettings settings_;
};

// `app`: the application's name, version and identifier as the configuration fixes them.
class AppModule : public CommandTable {
 public:
  AppModule();
};

}  // namespace vantrel_orvane_lib::plugins
