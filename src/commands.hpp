/*
 * Declares the commands that report the application's name, version and platform.
 */
#pragma once

#include <string>

namespace vantrel_orvane_lib::commands {

std::string get_app_info();
std::string get_platform();

}  // namespace vantrel_orvane_lib::commands
