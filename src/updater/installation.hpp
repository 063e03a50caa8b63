#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace vantrel_orvane_lib::updater {

// An installation: <root>/versions/<version>/bin/vantrel-orvane per version, <root>/current a
// link to the version that starts, and <root>/.staging/ for what is not installed yet.
struct Installation {
  std::filesystem::path root;

  std::filesystem::path staging() const { return root / ".staging"; }
  std::filesystem::path versions() const { return root / "versions"; }
  std::filesystem::path current() const { return root / "current"; }
};

// The installation the running program belongs to, from its resolved path; anything else (a
// build tree) is refused with the French reason.
Result<Installation> find_installation(const std::filesystem::path& executable);

// Unpacks a verified archive in staging, moves it to versions/<version> and renames a new link
// over `current`, so a start sees the old version or the new one, never a mix. The previous
// versions stay. Staging is emptied whatever the outcome. `version` is a checked semantic version.
Result<void> install_release(const Installation& installation, const std::filesystem::path& archive,
                             std::string_view version);

// Removes everything staging holds.
void clear_staging(const Installation& installation);

}  // namespace vantrel_orvane_lib::updater
