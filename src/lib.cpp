/*
 * Prints the app info to standard output, then exits with status 0.
 */
#include "lib.hpp"

#include <cstdio>
#include <cstdlib>

#include "commands.hpp"

namespace vantrel_orvane_lib {

void run() {
  std::printf("%s\n", commands::get_app_info().c_str());
  std::exit(0);
}

}  // namespace vantrel_orvane_lib
