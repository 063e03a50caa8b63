#pragma once

namespace vantrel_orvane_lib {

// Starts the whole application; the process ends from inside it.
[[noreturn]] void run();

}  // namespace vantrel_orvane_lib
