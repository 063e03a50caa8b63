#pragma once

// Plugin settings: only the updater has any. The release host and the signature public key
// are build settings; the matching secret key stays with the release signer.

#include <array>
#include <cstdint>
#include <string_view>

#include "build_settings.hpp"

namespace vantrel_orvane_lib::config {

// The six plugins, in registration order, under the names of the permission list.
inline constexpr std::array<std::string_view, 6> kPlugins = {"global-shortcut", "shell",   "store",
                                                             "autostart",       "updater", "process"};

struct UpdaterSettings {
  std::string_view release_host;
  std::string_view manifest_path;
  // Base64 of a minisign public-key file (comment line and key line).
  std::string_view public_key;
  // The largest archive a download takes, in MiB.
  std::uint32_t max_archive_mib;
  bool operator==(const UpdaterSettings&) const = default;
};

inline constexpr UpdaterSettings kUpdater{build_settings::kReleaseHost, "/latest.json",
                                          build_settings::kUpdaterPublicKey, build_settings::kUpdaterMaxArchiveMib};

// The configuration declares no tray icon: the setup routine builds the only one.
inline constexpr bool kDeclaresTrayIcon = false;

}  // namespace vantrel_orvane_lib::config
