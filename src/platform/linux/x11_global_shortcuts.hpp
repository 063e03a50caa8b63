#pragma once

#include <memory>

#include "platform/global_shortcuts.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// XGrabKey on the root window, on a display connection and thread of its own; the display
// is opened at the first grab.
std::unique_ptr<GlobalShortcuts> make_x11_global_shortcuts();

}  // namespace vantrel_orvane_lib::platform::linux_impl
