#pragma once

#include <memory>

namespace vantrel_orvane_lib::platform {

// Starts the program anew once this process has exited, so the new one finds the global
// shortcuts, ports and files released; asking again changes nothing. Throws PlatformError
// when it cannot be arranged.
class Relauncher {
 public:
  virtual ~Relauncher() = default;
  virtual void relaunch_after_exit() = 0;
};

// Starts this program again, with its command line, once this process has exited.
std::unique_ptr<Relauncher> make_relauncher();

}  // namespace vantrel_orvane_lib::platform
