/*
 * Lists and searches the managed states by a linear scan over their entries.
 */
#include "core/managed_states.hpp"

namespace vantrel_orvane_lib::shell {

std::vector<std::type_index> ManagedStates::types() const {
  std::lock_guard lock(mutex_);
  std::vector<std::type_index> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.type);
  return out;
}

// Takes no lock: `manage` and `get` already hold the non-recursive mutex here.
void* ManagedStates::find(std::type_index type) const {
  for (const auto& entry : entries_) {
    if (entry.type == type) return entry.instance.get();
  }
  return nullptr;
}

}  // namespace vantrel_orvane_lib::shell
