#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app_handle.hpp"

namespace vantrel_orvane_lib::fake {

// Records what the native modules emit; runs main-loop tasks when the test pumps them.
class FakeAppHandle : public shell::AppHandle {
 public:
  struct Emitted {
    std::string target;  // empty: every window
    std::string event;
    std::string payload_json;
  };

  void emit(std::string_view event, std::string payload_json) override;
  bool emit_to(std::string_view label, std::string_view event, std::string payload_json) override;
  void run_on_main(std::function<void()> task) override;
  bool on_main_thread() const override;
  void exit(int status) override;
  bool has_window(std::string_view label) const override;
  bool show_window(std::string_view label) override;
  bool hide_window(std::string_view label) override;
  bool focus_window(std::string_view label) override;
  // Recorded as "<hint>:<label>" (all-workspaces, keep-above, skip-taskbar, no-activation).
  bool set_window_hint(std::string_view label, shell::WindowHint hint) override;
  // Recorded among the hints as "in-taskbar:<label>" or "skip-taskbar:<label>".
  bool set_taskbar_entry(std::string_view label, bool shown) override;

  // Empty until the test registers what the code under test needs.
  shell::ManagedStates& states() override { return states_; }

  // Windows that exist (emit_to and the window operations accept them); by default the three
  // of the configuration, all hidden.
  void set_windows(std::vector<std::string> labels);
  bool window_visible(std::string_view label) const;
  // Window operations in call order, as "show:main", "focus:main", "hide:overlay".
  std::vector<std::string> window_calls() const;
  // Window hints in call order, as "keep-above:overlay".
  std::vector<std::string> window_hints() const;

  // Runs the queued main-loop tasks on the calling thread, which counts as the main thread.
  void pump();

  std::vector<Emitted> emitted() const;
  std::vector<Emitted> emitted(std::string_view event) const;
  // Waits until `count` events named `event` were emitted, at most `timeout_ms`.
  bool wait_for(std::string_view event, std::size_t count, int timeout_ms) const;
  std::optional<int> exit_status() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Emitted> emitted_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::string> windows_{"main", "overlay", "ambient-widget"};
  std::vector<std::string> visible_;
  std::vector<std::string> window_calls_;
  std::vector<std::string> window_hints_;
  std::optional<int> exit_status_;
  std::optional<std::thread::id> main_thread_;
  shell::ManagedStates states_;

  bool window_call(std::string_view op, std::string_view label);
  bool record_hint(std::string_view name, std::string_view label);
};

}  // namespace vantrel_orvane_lib::fake
