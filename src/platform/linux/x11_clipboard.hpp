#pragma once

#include <memory>
#include <string>

#include "platform/clipboard.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// An owner of CLIPBOARD on an XCB connection and thread of its own, opened at the first call
// on `display_name` ("" for $DISPLAY). Dropping it stops the thread; what it owned is gone.
std::shared_ptr<Clipboard> make_x11_clipboard(std::string display_name = {});

}  // namespace vantrel_orvane_lib::platform::linux_impl
