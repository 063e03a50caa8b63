#pragma once

// The perfect-hash placement of the table's keys.

#include <cstdint>
#include <string>
#include <vector>

#include "core/assets.hpp"

namespace vantrel_orvane_lib::assetgen {

// A key and displacement pairs that put every key in a slot of its own under the lookup of
// AssetTable::find_asset; slot_of[i] is the slot of keys[i].
struct Placement {
  std::uint64_t key = 0;
  std::vector<assets::DisplacementPair> displacements;
  std::vector<std::size_t> slot_of;
};
Placement place(const std::vector<std::string>& keys);

}  // namespace vantrel_orvane_lib::assetgen
