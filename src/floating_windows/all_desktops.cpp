/*
 * Applies window hints to the ambient widget and the overlay, and turns the primary monitor's work
 * area into JSON for the web side, keeping no state of its own between calls.
 */
#include "core/log.hpp"
#include "floating_windows/floating_windows.hpp"

namespace vantrel_orvane_lib::all_desktops {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib::all_desktops";

// A refused hint is logged and goes no further, so the remaining hints and windows still get their
// turn. `what` only labels the log line and has to be kept in step with `which` by hand.
void hint(shell::AppHandle& app, std::string_view label, shell::WindowHint which, std::string_view what) {
  if (!app.set_window_hint(label, which))
    log::warn(kTarget, "Épinglage de fenêtre impossible",
              {{"window", std::string(label)}, {"hint", std::string(what)}});
}

}  // namespace

void pin_floating_windows(shell::AppHandle& app) {
  for (std::string_view label : {floating_windows::kAmbientWidget, floating_windows::kOverlay}) {
    // Moves on instead of returning, so a missing widget does not keep the overlay from being
    // pinned.
    if (!app.has_window(label)) continue;
    hint(app, label, shell::WindowHint::AllWorkspaces, "all-workspaces");
    // Bypasses hint() because prevent_activation logs its own outcome, success included.
    if (label == floating_windows::kAmbientWidget) non_activating::prevent_activation(app, label);
    // What X11 offers for "over full-screen applications": above the others; whether it stays
    // over a full-screen window is the window manager's choice.
    hint(app, label, shell::WindowHint::KeepAbove, "keep-above");
    hint(app, label, shell::WindowHint::SkipTaskbar, "skip-taskbar");
  }
}

void pin_floating_windows_to_all_desktops(shell::AppHandle& app) { pin_floating_windows(app); }

Json insets_json(const platform::WorkAreaInsets& insets) {
  Json out = Json::object();
  out["top"] = insets.top;
  out["right"] = insets.right;
  out["bottom"] = insets.bottom;
  out["left"] = insets.left;
  return out;
}

Json screen_work_area_insets(shell::AppHandle& app, floating_windows::FloatingWindowsState& state) {
  // Answers before state.work_area() is reached, so the display facility is not queried from
  // another thread.
  if (!app.on_main_thread()) return insets_json({});
  return insets_json(platform::primary_insets(state.work_area()));
}

}  // namespace vantrel_orvane_lib::all_desktops
