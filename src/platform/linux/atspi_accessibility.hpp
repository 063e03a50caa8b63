#pragma once

#include <memory>

#include "platform/accessibility.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// The focus tracker over the accessibility bus, running from the start on a thread of its own.
std::unique_ptr<Accessibility> make_atspi_accessibility();

}  // namespace vantrel_orvane_lib::platform::linux_impl
