#include "lib.hpp"

int main() { vantrel_orvane_lib::run(); }
