#pragma once

// The build step that turns the web build's output into the compiled-in asset table, and
// the default window icon into raw pixels. Used by the orvane_assetgen host tool: scan the
// web build, place its paths, emit the table.

#include "emission.hpp"   // IWYU pragma: export
#include "placement.hpp"  // IWYU pragma: export
#include "scan.hpp"       // IWYU pragma: export
