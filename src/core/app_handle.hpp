#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/managed_states.hpp"

namespace vantrel_orvane_lib::shell {

// What the native modules need of the running application. The shell implements it on
// GTK; tests use FakeAppHandle. Every member may be called from any thread unless noted.
// What a floating window asks of the window manager.
enum class WindowHint {
  AllWorkspaces,  // shown on every workspace (sticky)
  KeepAbove,      // above ordinary windows
  SkipTaskbar,    // left out of taskbars and pagers
  NoActivation,   // never takes the keyboard focus: not when clicked, not when mapped
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Emits `event` with a JSON payload (as text, so key order is kept) to every window.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // Like `emit`, for an event of which only the newest matters (a level): while one is still
  // on its way to the windows, a newer one takes its place instead of queueing behind it, so a
  // main loop that falls behind is not held up further.
  virtual void emit_latest(std::string_view event, std::string payload_json) { emit(event, std::move(payload_json)); }

  // Emits to the window with this label only; false when there is no such window.
  virtual bool emit_to(std::string_view label, std::string_view event, std::string payload_json) = 0;

  // Runs `task` on the main loop: at once when called on the main thread, else queued.
  virtual void run_on_main(std::function<void()> task) = 0;

  virtual bool on_main_thread() const = 0;

  // Ends the event loop; the process exits with `status`.
  virtual void exit(int status) = 0;

  // Window operations by label ("main", "overlay", "ambient-widget"). Main thread only: other
  // threads go through run_on_main. Each answers false when there is no such window.
  virtual bool has_window(std::string_view label) const = 0;
  virtual bool show_window(std::string_view label) = 0;
  virtual bool hide_window(std::string_view label) = 0;
  virtual bool focus_window(std::string_view label) = 0;
  // Asking again for a hint the window has changes nothing.
  virtual bool set_window_hint(std::string_view label, WindowHint hint) = 0;
  // Whether the window has an entry in taskbars and pagers; unlike a hint, it goes both ways.
  virtual bool set_taskbar_entry(std::string_view label, bool shown) = 0;

  // The managed states registered at start, looked up by type.
  virtual ManagedStates& states() = 0;
};

}  // namespace vantrel_orvane_lib::shell
