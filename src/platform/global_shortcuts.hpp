#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/accelerator.hpp"

namespace vantrel_orvane_lib::platform {

enum class KeyState { pressed, released };

// System-wide keyboard shortcuts with press and release. One press gives exactly one
// `pressed` and one `released`, however long the key is held.
class GlobalShortcuts {
 public:
  using Id = std::uint64_t;
  // Called on the facility's own thread, with the key event's time in milliseconds on the
  // facility's own clock: the difference of two tells how long a key was held, whatever the
  // delays on the way to the pages.
  using Listener = std::function<void(Id, KeyState, std::uint64_t at_ms)>;

  virtual ~GlobalShortcuts() = default;

  // Set once, before the first grab.
  virtual void set_listener(Listener listener) = 0;

  // Takes the combination for the whole session. Throws PlatformError when another program
  // holds it, when the key is not on the keyboard, or when there is no display.
  virtual void grab(Id id, const Accelerator& accelerator) = 0;

  // Gives the combination back; unknown ids are ignored.
  virtual void release(Id id) = 0;
};

std::unique_ptr<GlobalShortcuts> make_global_shortcuts();

}  // namespace vantrel_orvane_lib::platform
