/*
 * Plays the application shell for tests: it records events, window calls and hints, and keeps
 * main-loop tasks in a queue until pump runs them. One mutex guards all of this, and it is
 * released before any task runs because tasks may call back into the handle. Window operations
 * succeed only for labels in the current window list. Emitting an event also wakes the threads
 * blocked in wait_for.
 */
#include "platform/fake/fake_app_handle.hpp"

#include <algorithm>
#include <chrono>

namespace vantrel_orvane_lib::fake {

void FakeAppHandle::emit(std::string_view event, std::string payload_json) {
  {
    std::lock_guard lock(mutex_);
    emitted_.push_back({"", std::string(event), std::move(payload_json)});
  }
  changed_.notify_all();
}

bool FakeAppHandle::emit_to(std::string_view label, std::string_view event, std::string payload_json) {
  {
    std::lock_guard lock(mutex_);
    // An unknown label leaves no trace in the event list and wakes nobody.
    if (std::find(windows_.begin(), windows_.end(), label) == windows_.end()) return false;
    emitted_.push_back({std::string(label), std::string(event), std::move(payload_json)});
  }
  changed_.notify_all();
  return true;
}

void FakeAppHandle::run_on_main(std::function<void()> task) {
  // The check takes and releases the mutex itself, so the task runs unlocked. Run from inside
  // pump, it finishes before this call returns, ahead of the tasks still queued.
  if (on_main_thread()) {
    task();
    return;
  }
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

bool FakeAppHandle::on_main_thread() const {
  std::lock_guard lock(mutex_);
  // The id is set only while pump runs; outside it no thread counts as the main one, and
  // run_on_main queues.
  return main_thread_ == std::this_thread::get_id();
}

void FakeAppHandle::exit(int status) {
  std::lock_guard lock(mutex_);
  exit_status_ = status;
}

bool FakeAppHandle::has_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return std::find(windows_.begin(), windows_.end(), label) != windows_.end();
}

bool FakeAppHandle::window_call(std::string_view op, std::string_view label) {
  std::lock_guard lock(mutex_);
  // Recorded before the label is checked, so calls on missing windows show up too, unlike hints.
  window_calls_.push_back(std::string(op) + ":" + std::string(label));
  if (std::find(windows_.begin(), windows_.end(), label) == windows_.end()) return false;
  auto shown = std::find(visible_.begin(), visible_.end(), label);
  // Showing a visible window again adds no second entry, which lets hide erase just one. "focus"
  // leaves visibility alone.
  if (op == "show" && shown == visible_.end()) visible_.emplace_back(label);
  if (op == "hide" && shown != visible_.end()) visible_.erase(shown);
  return true;
}

bool FakeAppHandle::show_window(std::string_view label) { return window_call("show", label); }
bool FakeAppHandle::hide_window(std::string_view label) { return window_call("hide", label); }
bool FakeAppHandle::focus_window(std::string_view label) { return window_call("focus", label); }

bool FakeAppHandle::set_window_hint(std::string_view label, shell::WindowHint hint) {
  std::string_view name;
  switch (hint) {
    case shell::WindowHint::AllWorkspaces: name = "all-workspaces"; break;
    case shell::WindowHint::KeepAbove: name = "keep-above"; break;
    case shell::WindowHint::SkipTaskbar: name = "skip-taskbar"; break;
    case shell::WindowHint::NoActivation: name = "no-activation"; break;
  }
  return record_hint(name, label);
}

bool FakeAppHandle::set_taskbar_entry(std::string_view label, bool shown) {
  // The hidden case writes the same text as the SkipTaskbar hint, so the record does not tell the
  // two apart.
  return record_hint(shown ? "in-taskbar" : "skip-taskbar", label);
}

bool FakeAppHandle::record_hint(std::string_view name, std::string_view label) {
  std::lock_guard lock(mutex_);
  if (std::find(windows_.begin(), windows_.end(), label) == windows_.end()) return false;
  window_hints_.push_back(std::string(name) + ":" + std::string(label));
  return true;
}

std::vector<std::string> FakeAppHandle::window_hints() const {
  std::lock_guard lock(mutex_);
  return window_hints_;
}

void FakeAppHandle::set_windows(std::vector<std::string> labels) {
  std::lock_guard lock(mutex_);
  windows_ = std::move(labels);
  // Runs after the new list is in place. With "main" and "overlay" visible, setting only "main"
  // drops "overlay", which is hidden if it is added again later.
  std::erase_if(visible_,
                [&](const std::string& v) { return std::find(windows_.begin(), windows_.end(), v) == windows_.end(); });
}

bool FakeAppHandle::window_visible(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return std::find(visible_.begin(), visible_.end(), label) != visible_.end();
}

std::vector<std::string> FakeAppHandle::window_calls() const {
  std::lock_guard lock(mutex_);
  return window_calls_;
}

void FakeAppHandle::pump() {
  std::unique_lock lock(mutex_);
  main_thread_ = std::this_thread::get_id();
  // Tested again under the lock after each task, so tasks that other threads queue meanwhile run
  // in the same pump, in order of arrival.
  while (!tasks_.empty()) {
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // The mutex is not recursive: a task that emits or shows a window would deadlock if it were
    // still held.
    lock.unlock();
    task();
    lock.lock();
  }
  main_thread_.reset();
}

std::vector<FakeAppHandle::Emitted> FakeAppHandle::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::vector<FakeAppHandle::Emitted> FakeAppHandle::emitted(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<Emitted> out;
  std::copy_if(emitted_.begin(), emitted_.end(), std::back_inserter(out),
               [&](const Emitted& e) { return e.event == event; });
  return out;
}

bool FakeAppHandle::wait_for(std::string_view event, std::size_t count, int timeout_ms) const {
  std::unique_lock lock(mutex_);
  // Counts the whole history, so events emitted before the call satisfy it at once, whether sent
  // to one window or to all.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return static_cast<std::size_t>(std::count_if(emitted_.begin(), emitted_.end(),
                                                  [&](const Emitted& e) { return e.event == event; })) >= count;
  });
}

std::optional<int> FakeAppHandle::exit_status() const {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

}  // namespace vantrel_orvane_lib::fake
