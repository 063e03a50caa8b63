#pragma once

#include <map>
#include <string>

#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// Whether `name` may be an event name: letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

// `event`: the pages' listeners and their emits to every window or to one window. The shell's
// bridge delivers each event to the listeners of its name in the windows it is sent to.
class EventModule : public CommandTable {
 public:
  EventModule();

 private:
  struct Listener {
    std::string window;
    std::string event;
    std::uint64_t handler;
  };
  // Main thread only.
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
};

}  // namespace vantrel_orvane_lib::plugins
