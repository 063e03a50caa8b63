#pragma once

#include <glib.h>

#include <memory>

#include "platform/accessibility.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// The focus tracker over the accessibility bus, running from the start on a thread of its own.
std::unique_ptr<Accessibility> make_atspi_accessibility();

// Whether a failed step of the first connection may pass on its own: the accessibility bus or
// its registry is still being started (name not owned yet, activation under way, socket not
// listening yet, a call timed out while activating). A bus that is not there at all is not
// worth waiting for.
bool still_starting(const GError* error);

}  // namespace vantrel_orvane_lib::platform::linux_impl
