#pragma once

#include <memory>

#include "platform/hid.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// hidapi on the hidraw nodes. The library's state is process-wide: a context starts it (once)
// and holds the list of its last enumeration.
std::unique_ptr<HidBackend> make_hidraw_backend();

}  // namespace vantrel_orvane_lib::platform::linux_impl
