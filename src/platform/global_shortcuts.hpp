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
  // Called on the facility's own thread.
  using Listener = std::function<void(Id, KeyState)>;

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
