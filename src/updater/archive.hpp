#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace vantrel_orvane_lib::updater {

// The program every release must carry, relative to its version folder.
inline constexpr std::string_view kProgramPath = "bin/vantrel-orvane";

// Unpacks a gzip-compressed tar into `destination` (created, and expected not to exist yet).
// Entries are relative to it and may only be regular files and folders: an absolute path, a
// "..", a link or a device refuses the whole archive, as does a missing kProgramPath. On a
// refusal `destination` may hold part of the files: the caller unpacks into staging only.
Result<void> unpack_release(const std::filesystem::path& archive, const std::filesystem::path& destination);

}  // namespace vantrel_orvane_lib::updater
