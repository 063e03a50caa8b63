#include "platform/installation.hpp"

namespace vantrel_orvane_lib::platform {

namespace fs = std::filesystem;

std::optional<fs::path> installation_root(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  const fs::path version = bin.parent_path();
  const fs::path versions = version.parent_path();
  if (executable.filename().empty() || bin.filename() != "bin" || version.filename().empty() ||
      versions.filename() != "versions")
    return std::nullopt;
  fs::path root = versions.parent_path();
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(root / "current", ec))) return std::nullopt;
  return root;
}

fs::path current_program(const fs::path& root, const fs::path& executable) {
  return root / "current" / "bin" / executable.filename();
}

}  // namespace vantrel_orvane_lib::platform
