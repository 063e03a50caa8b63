#pragma once

// The floating windows (`overlay`, `ambient-widget`): pinned to every workspace above the
// other windows, the widget never taking the focus, and the work area the web side places them
// in. Both commands touch windows and run on the main loop, where the dispatch calls them.

#include <memory>
#include <string_view>

#include "core/app_handle.hpp"
#include "core/json.hpp"
#include "platform/work_area.hpp"

namespace vantrel_orvane_lib {

namespace floating_windows {

inline constexpr std::string_view kOverlay = "overlay";
inline constexpr std::string_view kAmbientWidget = "ambient-widget";

// Registered at start-up; holds the display's work area facility.
class FloatingWindowsState {
 public:
  explicit FloatingWindowsState(std::unique_ptr<platform::WorkArea> work_area) : work_area_(std::move(work_area)) {}
  platform::WorkArea& work_area() { return *work_area_; }

 private:
  std::unique_ptr<platform::WorkArea> work_area_;
};

}  // namespace floating_windows

namespace all_desktops {

// Main thread. For "ambient-widget" then "overlay", skipping one that does not exist: every
// workspace, then (widget only) no activation, then keep above and out of the taskbar and
// pager. A second call changes nothing.
void pin_floating_windows(shell::AppHandle& app);

// `pin_floating_windows_to_all_desktops`: pins and answers nothing.
void pin_floating_windows_to_all_desktops(shell::AppHandle& app);

// `screen_work_area_insets`: {top, right, bottom, left} of the primary monitor in logical
// pixels; four zeros without a monitor or off the main thread.
Json screen_work_area_insets(shell::AppHandle& app, floating_windows::FloatingWindowsState& state);

Json insets_json(const platform::WorkAreaInsets& insets);

}  // namespace all_desktops

namespace non_activating {

// Main thread. The window keeps the focus where it is when clicked or mapped (the window's
// kind and class stay as they are); logs the outcome.
void prevent_activation(shell::AppHandle& app, std::string_view label);

namespace texts {
inline constexpr std::string_view kPreventsActivation = "preventsActivation posé (classe conservée)";
inline constexpr std::string_view kPreventsActivationUnavailable =
    "_setPreventsActivation: indisponible — repli setFocusable(false) seul";
}  // namespace texts

}  // namespace non_activating

}  // namespace vantrel_orvane_lib
