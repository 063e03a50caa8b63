#pragma once

#include <atomic>
#include <cstdint>

#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// Whether `name` may be an event name: letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

// `event`: the pages' listeners and their emits to every window or to one window. The shell's
// bridge keeps each page's listeners and delivers an event to those of its name in the
// windows it is sent to; this module checks what the pages ask and sends the emits.
class EventModule : public CommandTable {
 public:
  EventModule();

 private:
  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace vantrel_orvane_lib::plugins
