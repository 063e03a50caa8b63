#pragma once

// The application's own commands: every name that does not begin with "plugin:". Each
// command's module adds its entry to the table in commands.cpp when the command exists.

#include <span>
#include <string>

#include "core/app_handle.hpp"
#include "core/dispatch.hpp"

namespace vantrel_orvane_lib {

// Runs the application command the call names, on the main thread, and answers it once.
// false: no such command; the call is left untouched and the shell answers it with
// dispatch::unknown_command_text.
bool invoke_handler(dispatch::CommandCall&& call);

namespace commands {

// The registered commands, each once.
std::span<const dispatch::CommandEntry> table();

std::string get_app_info();
std::string get_platform();
// Whether the main window has a taskbar entry; applied on the main loop.
void set_dock_visible(shell::AppHandle& app, bool visible);

}  // namespace commands
}  // namespace vantrel_orvane_lib
