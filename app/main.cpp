/*
 * Prepares the process first, then runs with the parsed start options.
 */
#include "startup/lib.hpp"

int main(int argc, char** argv) {
  vantrel_orvane_lib::prepare_process();
  vantrel_orvane_lib::run(vantrel_orvane_lib::parse_start_options(argc, argv));
}
