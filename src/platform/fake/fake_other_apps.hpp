#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_clipboard.hpp"
#include "platform/fake/fake_keys.hpp"

namespace vantrel_orvane_lib::fake {

// The other applications as the clipboard and the keyboard see them: the focused one answers
// our chords the way real ones do, on the clipboard's virtual clock.
//
//   FakeOtherApps apps;
//   apps.clipboard->set_foreign_owner({{"UTF8_STRING", FakeClipboard::bytes("ancien")}});
//   apps.focus({.name = "gedit", .selection = "trois"});
//   ... Ctrl+C through apps.keys, then apps.sleep(120ms) ...
//   EXPECT_EQ(apps.clipboard->text(), "trois");
//
// A copy chord (Ctrl+C; Ctrl+Shift+C in a terminal, where Ctrl+C interrupts the program) puts
// the selection on the clipboard in several formats, `copy_latency` after the chord. A paste
// chord makes the application read the clipboard's text `paste_latency` after it.
class FakeOtherApps {
 public:
  struct App {
    std::string name = "gedit";
    std::optional<std::string> selection{};  // nothing selected: a copy leaves the clipboard alone
    bool terminal = false;
    bool ignores_copy = false;
    std::chrono::milliseconds copy_latency{0};
    std::chrono::milliseconds paste_latency{0};
    std::vector<std::string> copy_formats = {"UTF8_STRING", "text/plain;charset=utf-8", "text/html"};
  };

  enum class Outcome { copied, nothing_selected, ignored, interrupted, pasted, none };

  // One chord as the focused application received it, with the keys the user held meanwhile.
  struct KeyEvent {
    platform::Modifiers modifiers;
    char32_t key;
    platform::Modifiers held;
    std::string app;
    Outcome outcome;
    std::chrono::milliseconds at;
  };

  FakeOtherApps();
  FakeOtherApps(const FakeOtherApps&) = delete;
  FakeOtherApps& operator=(const FakeOtherApps&) = delete;

  void focus(App app);
  // The clipboard's text at each paste chord the applications received, in order.
  std::vector<std::string> pasted() const;
  std::vector<KeyEvent> key_log() const;
  // Time passes; copies due by then land on the clipboard.
  void sleep(std::chrono::milliseconds duration);

  const std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  const std::shared_ptr<FakeKeys> keys = std::make_shared<FakeKeys>();

 private:
  struct PendingCopy {
    std::chrono::milliseconds at;
    std::vector<FakeClipboard::ForeignTarget> targets;
  };

  void on_chord(const FakeKeys::Sent& sent);
  void land_due_copies();

  mutable std::mutex mutex_;
  App focused_;
  std::vector<KeyEvent> log_;
  std::vector<std::string> pasted_;
  std::optional<PendingCopy> pending_copy_;
};

}  // namespace vantrel_orvane_lib::fake
