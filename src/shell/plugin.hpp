#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/dispatch.hpp"

namespace vantrel_orvane_lib::shell {

class Application;

// A module of the shell or a plugin, reached from the pages as `plugin:<name>|<command>`.
// Registered on the builder before the application runs; lives as long as the application.
class Plugin {
 public:
  virtual ~Plugin() = default;

  // The name between "plugin:" and "|", as the permission list spells it ("event", "window",
  // "store", "global-shortcut").
  virtual std::string_view name() const = 0;

  // Called once on the main thread when the application object is built, before any window
  // exists. The application outlives the plugin's use of it.
  virtual void setup(Application& app) { (void)app; }

  // Script added to every page at document start, after the bridge; empty for none.
  virtual std::string page_script() const { return {}; }

  // Handles one call that the access check has admitted, on the main thread. Answers through
  // call.responder, now or later (the responder may be moved to a worker). false: unknown
  // command; the responder must be left in the call, and the shell answers
  // "Command <full name> not found".
  virtual bool handle(std::string_view command, dispatch::CommandCall& call) = 0;
};

// Whether the window `label` may call `full_name` ("plugin:<module>|<command>"): nothing when
// it may, else the refusal text for the page. The permission authority provides it; without
// one, every module and plugin command is refused with "Command <full name> not allowed by ACL".
using AccessCheck = std::function<std::optional<std::string>(std::string_view full_name, std::string_view label)>;

}  // namespace vantrel_orvane_lib::shell
