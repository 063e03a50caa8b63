#pragma once

// Build and bundle settings and the shell's application-wide switches. Packaging reads them;
// nothing changes at run time.

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel_orvane_lib::config {

struct DevServer {
  std::string_view scheme;
  std::string_view host;
  std::uint16_t port;
  std::string_view path;
  bool operator==(const DevServer&) const = default;
};

struct BuildSettings {
  std::string_view frontend_dist;  // relative to config/
  DevServer dev_server;            // development builds only; a release build never contacts it
  bool operator==(const BuildSettings&) const = default;
};

inline constexpr BuildSettings kBuild{"../web/dist", {"http", "localhost", 5174, "/"}};

struct BundleProperty {
  std::string_view key;
  std::string_view value;
  bool operator==(const BundleProperty&) const = default;
};

// The bundle's declared identity and the texts of the system's permission prompts.
inline constexpr std::array<BundleProperty, 5> kBundleProperties = {{
    {"CFBundleIdentifier", "com.vantrel.orvane"},
    {"CFBundleName", "Vantrel Orvane"},
    {"CFBundleDisplayName", "Vantrel Orvane"},
    {"NSMicrophoneUsageDescription", "Vantrel Orvane a besoin d'accéder au microphone pour la dictée vocale."},
    {"NSScreenCaptureUsageDescription",
     "Vantrel Orvane capture le son de l'ordinateur (patient en visio) en mode téléconsultation, y compris avec un "
     "casque."},
}};

inline constexpr std::array<std::string_view, 5> kBundleIcons = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
inline constexpr std::string_view kMinimumSystemVersion = "10.13";

struct ShellSwitches {
  bool private_window_interfaces = true;  // transparent web views for the floating windows
  bool global_script_object = false;      // the pages import the client library as modules
  bool gtk_application_id = false;
  bool separate_development_policy = false;
  bool freeze_prototypes = false;
  bool disable_policy_additions = false;
  bool asset_protocol = false;
  bool isolation_pattern = false;
  bool operator==(const ShellSwitches&) const = default;
};

inline constexpr ShellSwitches kShellSwitches{};

}  // namespace vantrel_orvane_lib::config
