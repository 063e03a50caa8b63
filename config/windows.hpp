/*
 * Describes the application's windows as compile-time constants: a main window that starts
 * visible, and two small transparent, undecorated ones that stay on top and start hidden. Each
 * table entry names the fields it cares about, and the rest take the defaults of the struct.
 * find_window connects the two sides: it turns a label into a pointer to the matching entry. The
 * table is constant and its text fields are views of string literals, so such pointers stay valid
 * for the whole run.
 */
#pragma once

// The three window definitions, created in this order when the event loop is ready.

#include <array>
#include <optional>
#include <string_view>

namespace vantrel_orvane_lib::config {

enum class BackgroundThrottling { disabled, suspend, throttle };

// One window; the defaults are the shell's values for a field that a definition leaves out.
struct WindowDefinition {
  // The key that find_window compares. It has no useful default, and it must be unique because the
  // first match wins.
  std::string_view label;
  bool create = true;
  // The three entries name the same page. resolve_request cuts a path at '?', so
  // "index.html?view=overlay" finds the same asset as "index.html" and only the query tells the
  // windows apart.
  std::string_view url = "index.html";  // relative to the stored assets; may carry a query
  std::string_view title;
  double width = 800;
  double height = 600;
  // Each bound is separate and empty means that the definition sets none: "main" has a minimum of
  // 800 by 494 but no maximum.
  std::optional<double> min_width{};
  std::optional<double> min_height{};
  std::optional<double> max_width{};
  std::optional<double> max_height{};
  std::optional<double> x{};
  std::optional<double> y{};
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool drag_drop_enabled = true;
  std::optional<std::string_view> additional_browser_args{};
  std::optional<BackgroundThrottling> background_throttling{};
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_bottom = false;
  bool content_protected = false;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  bool disable_input_accessory_view = false;

  bool operator==(const WindowDefinition&) const = default;
};

// Switches for an engine that takes command-line arguments; WebKitGTK takes none.
inline constexpr std::string_view kAdditionalBrowserArgs =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-background-timer-throttling "
    "--disable-backgrounding-occluded-windows --disable-renderer-backgrounding "
    "--autoplay-policy=no-user-gesture-required";

// Designated initializers must follow the declaration order of WindowDefinition, so moving a field
// there means moving it here too. The array length is fixed: a fourth entry needs the 3 raised,
// while a removed one would leave a default entry with an empty label.
inline constexpr std::array<WindowDefinition, 3> kWindows = {{
    {
        .label = "main",
        .url = "index.html",
        .title = "",
        .width = 987,
        .height = 680,
        .min_width = 800,
        .min_height = 494,
        .center = true,
        .resizable = true,
        .maximizable = false,
        .focus = true,
        .visible = true,
        .decorations = true,
        .transparent = false,
        .always_on_top = false,
        .visible_on_all_workspaces = false,
        .skip_taskbar = false,
        .shadow = true,
        .additional_browser_args = kAdditionalBrowserArgs,
        .background_throttling = BackgroundThrottling::disabled,
    },
    {
        .label = "overlay",
        .url = "index.html?view=overlay",
        .title = "Vantrel Orvane Overlay",
        .width = 260,
        .height = 64,
        .min_width = 260,
        .min_height = 64,
        .max_width = 900,
        .max_height = 1200,
        .center = false,
        .resizable = true,
        .maximizable = true,
        .focus = false,
        .visible = false,
        .decorations = false,
        .transparent = true,
        .always_on_top = true,
        .visible_on_all_workspaces = true,
        .skip_taskbar = true,
        .shadow = false,
        .additional_browser_args = kAdditionalBrowserArgs,
        .background_throttling = BackgroundThrottling::disabled,
    },
    {
        .label = "ambient-widget",
        .url = "index.html?view=ambient-widget",
        .title = "Consultation ambiante",
        .width = 300,
        .height = 248,
        .min_width = 280,
        .min_height = 180,
        .max_width = 360,
        .max_height = 320,
        .center = false,
        .resizable = false,
        .maximizable = true,
        .focus = false,
        .visible = false,
        .decorations = false,
        .transparent = true,
        .always_on_top = true,
        .visible_on_all_workspaces = true,
        .skip_taskbar = true,
        .shadow = true,
        .additional_browser_args = kAdditionalBrowserArgs,
        .background_throttling = BackgroundThrottling::disabled,
    },
}};

// Exact, case-sensitive search; an unknown label gives null, which the caller must check.
constexpr const WindowDefinition* find_window(std::string_view label) {
  // The loop variable has to be a reference: the returned address must be that of the table entry,
  // not of a copy that ends with the loop.
  for (const auto& window : kWindows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

}  // namespace vantrel_orvane_lib::config
