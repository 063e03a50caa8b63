#pragma once

#include <filesystem>
#include <optional>

namespace vantrel_orvane_lib::platform {

// The program as installed: <root>/versions/<version>/bin/<program>, with <root>/current a link
// to the version that starts. The root, or nothing when `executable` lies elsewhere (a build
// tree, a package of the system).
std::optional<std::filesystem::path> installation_root(const std::filesystem::path& executable);

// <root>/current/bin/<program>: what starts the installed version that `current` names.
std::filesystem::path current_program(const std::filesystem::path& root, const std::filesystem::path& executable);

}  // namespace vantrel_orvane_lib::platform
