#pragma once

#include <memory>

#include "platform/keys.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

// XTest on a display connection of its own, opened on first use.
std::unique_ptr<Keys> make_xtest_keys();

}  // namespace vantrel_orvane_lib::platform::linux_impl
