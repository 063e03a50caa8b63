#pragma once

#include <memory>
#include <string>

namespace vantrel_orvane_lib::platform {

// Start at login for the running program. is_enabled reads the system's state each time, so
// a change made outside the program is seen. Throws PlatformError.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual void enable() = 0;
  virtual void disable() = 0;
  virtual bool is_enabled() = 0;
};

// Starts this program, under `display_name`, when the user logs in; `identifier` names the entry.
std::unique_ptr<Autostart> make_autostart(const std::string& identifier, const std::string& display_name);

}  // namespace vantrel_orvane_lib::platform
