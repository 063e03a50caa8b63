/*
 * Finds manifests and their permissions by binary search, which works only while both tables stay
 * in byte order, as the generator's std::map emits them.
 */
#include "permissions/permissions.hpp"

#include <algorithm>

namespace vantrel_orvane_lib::permissions {

const Permission* Manifest::find(std::string_view identifier) const {
  const auto it = std::lower_bound(permissions.begin(), permissions.end(), identifier,
                                   [](const Permission& p, std::string_view id) { return p.identifier < id; });
  // lower_bound yields the first entry not below the identifier, so equality still needs checking.
  return it != permissions.end() && it->identifier == identifier ? &*it : nullptr;
}

const Manifest* find_manifest(std::string_view name) {
  const auto all = manifests();
  const auto it =
      std::lower_bound(all.begin(), all.end(), name, [](const Manifest& m, std::string_view n) { return m.name < n; });
  return it != all.end() && it->name == name ? &*it : nullptr;
}

}  // namespace vantrel_orvane_lib::permissions
