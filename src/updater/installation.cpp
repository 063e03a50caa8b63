/*
 * Puts a release into use and finds the installation that an executable belongs to. A release is
 * unpacked in staging, renamed into the versions folder, and made current by renaming a new link
 * over the old one, so the current link changes after the earlier steps have succeeded. Staging is
 * emptied at the end of an attempt, whatever its outcome.
 */
#include "updater/installation.hpp"

#include <cstdio>
#include <string>

#include "platform/installation.hpp"
#include "updater/archive.hpp"
#include "updater/texts.hpp"

namespace vantrel_orvane_lib::updater {

namespace fs = std::filesystem;

namespace {

Error write_error(const std::error_code& ec) { return Error{std::string(texts::kWriteFailed) + ec.message()}; }

Result<void> swap_in(const Installation& installation, const fs::path& archive, std::string_view version) {
  std::error_code ec;
  const fs::path unpacked = installation.staging() / ("unpacked-" + std::string(version));
  // unpack_release does not overwrite files, so leftovers of an interrupted attempt would make it
  // fail.
  fs::remove_all(unpacked, ec);
  if (auto unpacking = unpack_release(archive, unpacked); !unpacking) return unpacking;

  const fs::path target = installation.versions() / std::string(version);
  if (fs::exists(fs::symlink_status(target, ec))) {
    // A folder of an earlier, unfinished attempt: moved aside first so the rename below is whole.
    fs::rename(target, installation.staging() / ("previous-" + std::string(version)), ec);
    if (ec) return write_error(ec);
  }
  fs::rename(unpacked, target, ec);
  if (ec) return write_error(ec);

  // Built in staging because a symlink cannot be created over an existing one, whereas a rename
  // replaces it in one step.
  const fs::path link = installation.staging() / "current";
  fs::remove(link, ec);
  // A relative target is resolved from the folder that holds the link, so it suits the link's
  // final place and not staging.
  fs::create_directory_symlink(fs::path("versions") / std::string(version), link, ec);
  if (ec) return write_error(ec);
  fs::rename(link, installation.current(), ec);
  if (ec) return write_error(ec);
  return {};
}

}  // namespace

Result<Installation> find_installation(const fs::path& executable) {
  auto root = platform::installation_root(executable);
  if (!root || executable.filename() != fs::path(std::string(kProgramPath)).filename())
    return Error{std::string(texts::kNotInstalled)};
  return Installation{std::move(*root)};
}

Result<void> install_release(const Installation& installation, const fs::path& archive, std::string_view version) {
  std::error_code ec;
  fs::create_directories(installation.staging(), ec);
  Result<void> outcome = ec ? Result<void>(write_error(ec)) : swap_in(installation, archive, version);
  // Removes everything in staging, so an archive stored there goes as well.
  clear_staging(installation);
  return outcome;
}

void clear_staging(const Installation& installation) {
  std::error_code ec;
  // A missing staging folder gives an empty loop, and an entry that cannot be removed does not
  // stop the others.
  for (const auto& entry : fs::directory_iterator(installation.staging(), ec)) {
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace vantrel_orvane_lib::updater
