#pragma once

#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// `app`: the application's name, version and identifier as the configuration fixes them.
class AppModule : public CommandTable {
 public:
  AppModule();
};

}  // namespace vantrel_orvane_lib::plugins
