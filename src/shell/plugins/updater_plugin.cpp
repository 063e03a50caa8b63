#include "shell/plugins/updater_plugin.hpp"

#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

UpdaterPlugin::UpdaterPlugin(config::UpdaterSettings settings) : CommandTable("updater"), settings_(settings) {
  for (const auto* command : {"check", "download", "download_and_install", "install"}) {
    add(command, [](const Args&, dispatch::CommandCall&) -> Json {
      throw CommandError(std::string(texts::kUpdaterUnavailable));
    });
  }
}

}  // namespace vantrel_orvane_lib::plugins
