#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.hpp"

namespace vantrel_orvane_lib::fake {

// The clipboard in memory, on a virtual clock: waits advance it instead of sleeping, so a
// reader "at 1.5 s" costs nothing. Tests script the other applications (the previous owner,
// the readers of a paste, the clipboard manager) and read back what was served.
//
//   FakeClipboard clipboard;
//   clipboard.set_foreign_owner({{"UTF8_STRING", bytes("ancien")}, {"image/png", png}});
//   clipboard.add_reader({.after = 1500ms});      // the target reads the text 1.5 s later
//   ... run the paste ...
//   EXPECT_EQ(clipboard.text(), "ancien");
//   EXPECT_EQ(clipboard.served()[0].target, "UTF8_STRING");
class FakeClipboard : public platform::Clipboard {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

  // One target of another application's content. Without data it never answers; `delay`
  // is how long it takes to answer (beyond the per-target bound it counts as no answer).
  struct ForeignTarget {
    std::string target;
    std::optional<Bytes> data;
    std::chrono::milliseconds delay{0};
  };

  // An application that asks for our content after a paste chord.
  struct Reader {
    std::chrono::milliseconds after{0};  // from notify_paste(), or from the receipt wait
    std::string target = "UTF8_STRING";
    bool from_manager = false;
  };

  enum class Op { Save, SetText, Restore, HandOver, PutBack };

  // What happened, in order (failed operations too).
  struct Event {
    Op op;
    bool ok = true;
    std::string text;  // SetText: the text; failures: the error text
    std::chrono::milliseconds at{0};
  };

  // Another application takes the clipboard (we lose it if it was ours).
  void set_foreign_owner(std::vector<ForeignTarget> targets);
  // Nobody owns the clipboard.
  void clear_owner();
  // The next `times` calls of `op` fail with `text`.
  void fail(Op op, const std::string& text, int times = 1);
  // The `call`-th call of `op` (from 1, counted since the start) fails with `text`.
  void fail_call(Op op, int call, const std::string& text);
  void add_reader(Reader reader);
  // The paste chord has been sent: the readers' clocks start now.
  void notify_paste();
  // A clipboard manager runs (hand-overs then succeed).
  void set_manager_running(bool running);
  // Restores wait for wait_restored() instead of running at once, as the real clipboard's
  // thread holds them back while readers keep asking. A save meanwhile sees the pasted text.
  void set_restores_deferred(bool deferred);
  bool restore_pending() const;
  // Time passes (a sleep of the code under test).
  void advance(std::chrono::milliseconds by);

  // What another application would read now: our content or the foreign owner's answering
  // targets; nothing when the clipboard is empty.
  std::optional<platform::ClipboardSnapshot> content() const;
  std::optional<std::string> text() const;
  std::vector<platform::ClipboardRequest> served() const;
  std::vector<Event> events() const;
  // Whether a copy was handed to the manager, and what it kept.
  std::optional<platform::ClipboardSnapshot> manager_copy() const;
  std::chrono::milliseconds now() const;

  Result<platform::ClipboardSnapshot> save(const platform::SaveLimits& limits = {}) override;
  Result<void> set_text(std::string_view text) override;
  std::uint64_t last_request() override;
  platform::Receipt wait_for_receipt(std::uint64_t after, std::chrono::milliseconds timeout) override;
  bool owns_clipboard() override;
  void restore_when_quiet(platform::ClipboardSnapshot snapshot, std::chrono::milliseconds settle) override;
  Result<void> put_back(platform::ClipboardSnapshot snapshot) override;
  bool wait_restored(std::chrono::milliseconds timeout) override;
  Result<platform::HandOver> hand_over_to_manager(std::chrono::milliseconds bound) override;

 private:
  std::optional<std::string> take_failure(Op op);
  void record(Op op, bool ok, std::string text);
  std::optional<platform::ClipboardSnapshot> content_locked() const;
  void restore_locked(platform::ClipboardSnapshot snapshot);

  mutable std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  std::vector<ForeignTarget> foreign_;
  bool foreign_owner_ = false;
  std::optional<platform::ClipboardSnapshot> ours_;  // set while we own the clipboard
  std::map<Op, std::deque<std::string>> failures_;
  std::map<Op, std::map<int, std::string>> call_failures_;
  std::map<Op, int> calls_;
  std::vector<Reader> readers_;
  std::optional<std::chrono::milliseconds> paste_at_;
  std::vector<platform::ClipboardRequest> served_;
  std::chrono::milliseconds last_served_at_{0};
  std::vector<Event> events_;
  bool manager_running_ = false;
  std::optional<platform::ClipboardSnapshot> manager_copy_;
  bool restores_deferred_ = false;
  std::optional<platform::ClipboardSnapshot> pending_restore_;
};

}  // namespace vantrel_orvane_lib::fake
