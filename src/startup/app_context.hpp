#pragma once

// The application context: everything fixed at build time, handed to the shell once.
//   auto context = build_app_context_on_context_thread(assets::embedded_assets());
//   if (!context) { report context.error().text; exit 101; }

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "bundle.hpp"
#include "core/assets.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "icon.hpp"
#include "identity.hpp"
#include "plugins.hpp"
#include "shell/plugins/acl.hpp"
#include "windows.hpp"

namespace vantrel_orvane_lib {

struct Configuration {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::span<const config::WindowDefinition> windows;  // creation order
  std::string_view content_security_policy;
  config::BuildSettings build;
  std::span<const config::BundleProperty> bundle_properties;
  std::span<const std::string_view> bundle_icons;
  std::string_view minimum_system_version;
  config::ShellSwitches switches;
  std::span<const std::string_view> plugins;  // registration order
  config::UpdaterSettings updater;

  // Per plugin name its settings: {"updater": {"endpoints": [...], "pubkey": "..."}}.
  Json plugin_settings() const;
  bool operator==(const Configuration& other) const;
};

struct PackageInfo {
  std::string_view name;
  config::SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
  bool operator==(const PackageInfo&) const = default;
};

struct AppContext {
  Configuration config;
  PackageInfo package;
  assets::AssetTable assets;
  config::RawImage default_window_icon;
  std::optional<config::RawImage> app_icon;   // none
  std::optional<config::RawImage> tray_icon;  // none: the setup routine builds the only one
  // Decides the "plugin:<module>|<command>" calls; the application's own commands are never
  // checked. Shared so that the context stays copyable.
  std::shared_ptr<const plugins::PermissionAuthority> permissions;

  // Everything but the permission authority, which is built from the same compiled-in tables.
  bool operator==(const AppContext& other) const;
};

// Nothing depends on time, environment or files: the same assets give equal contexts.
// Throws when a constant cannot be assembled (out of memory).
AppContext build_app_context(assets::AssetTable assets);

// Runs build_app_context on its own thread with an 8 MiB stack and waits for it. Errors:
// "unable to create thread with 8MiB stack: <reason>" or the context's failure.
Result<AppContext> build_app_context_on_context_thread(assets::AssetTable assets);

}  // namespace vantrel_orvane_lib
