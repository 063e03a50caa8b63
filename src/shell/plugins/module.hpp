#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"
#include "shell/plugins/args.hpp"

namespace vantrel_orvane_lib::plugins {

// A module or plugin as a table of commands. Each command reads its arguments and gives a
// JSON value, or throws CommandError / PlatformError; the table answers the call.
class CommandTable : public shell::Plugin {
 public:
  using Command = std::function<Json(const Args& args, dispatch::CommandCall& call)>;

  explicit CommandTable(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

  bool handle(std::string_view command, dispatch::CommandCall& call) override;

 protected:
  void add(std::string command, Command run);
  // Commands that the permission list may grant but this application does not offer.
  void add_unsupported(std::initializer_list<std::string_view> commands);

 private:
  std::string name_;
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace vantrel_orvane_lib::plugins
