/*
 * Finds a command by name and runs it so that its return value or exception becomes the call's
 * answer.
 */
#include "shell/plugins/module.hpp"

#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

bool CommandTable::handle(std::string_view command, dispatch::CommandCall& call) {
  const auto it = commands_.find(command);
  // The call is untouched at this point, so the responder is still in place for the shell's own
  // answer.
  if (it == commands_.end()) return false;
  const Args args(command, call.body);
  answer(call, [&] { return it->second(args, call); });
  return true;
}

// Adding a name again replaces the earlier command.
void CommandTable::add(std::string command, Command run) { commands_[std::move(command)] = std::move(run); }

void CommandTable::add_unsupported(std::initializer_list<std::string_view> commands) {
  for (const auto command : commands) {
    // For `bundle_type` in the `app` module this gives "plugin:app|bundle_type".
    const std::string full = "plugin:" + name_ + "|" + std::string(command);
    add(std::string(command),
        [full](const Args&, dispatch::CommandCall&) -> Json { throw CommandError(texts::not_supported(full)); });
  }
}

}  // namespace vantrel_orvane_lib::plugins
