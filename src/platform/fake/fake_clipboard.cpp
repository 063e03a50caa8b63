/*
 * Plays the clipboard in memory, with content belonging to us, to a foreign application or to
 * nobody; when one side takes over, the other's content is dropped. Saves, waits and restores move
 * the virtual clock `now_` instead of sleeping, and operations that can be scripted to fail ask
 * take_failure() before they change any content. Served requests go to a log whose size numbers
 * them, and outcomes go to an event log stamped with that clock. One mutex guards this state, so
 * the private helpers expect it to be held.
 */
#include "platform/fake/fake_clipboard.hpp"

#include <algorithm>

namespace vantrel_orvane_lib::fake {

using platform::ClipboardSnapshot;
using std::chrono::milliseconds;

namespace {

bool is_text_target(std::string_view target) {
  return std::find(std::begin(platform::kTextTargets), std::end(platform::kTextTargets), target) !=
         std::end(platform::kTextTargets);
}

}  // namespace

void FakeClipboard::set_foreign_owner(std::vector<ForeignTarget> targets) {
  std::lock_guard lock(mutex_);
  foreign_ = std::move(targets);
  foreign_owner_ = true;
  ours_.reset();
}

void FakeClipboard::clear_owner() {
  std::lock_guard lock(mutex_);
  foreign_.clear();
  foreign_owner_ = false;
  ours_.reset();
}

void FakeClipboard::fail(Op op, const std::string& text, int times) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < times; ++i) failures_[op].push_back(text);
}

void FakeClipboard::fail_call(Op op, int call, const std::string& text) {
  std::lock_guard lock(mutex_);
  call_failures_[op][call] = text;
}

void FakeClipboard::add_reader(Reader reader) {
  std::lock_guard lock(mutex_);
  readers_.push_back(std::move(reader));
}

void FakeClipboard::notify_paste() {
  std::lock_guard lock(mutex_);
  paste_at_ = now_;
}

void FakeClipboard::set_manager_running(bool running) {
  std::lock_guard lock(mutex_);
  manager_running_ = running;
}

// The caller holds mutex_, which is not recursive. Scripted delays are ignored and the clock stays
// put, unlike in save().
std::optional<ClipboardSnapshot> FakeClipboard::content_locked() const {
  if (ours_) return ours_;
  if (!foreign_owner_) return std::nullopt;
  ClipboardSnapshot snapshot;
  snapshot.had_owner = true;
  for (const auto& target : foreign_) {
    if (target.data) snapshot.items.push_back({target.target, *target.data});
  }
  return snapshot;
}

std::optional<ClipboardSnapshot> FakeClipboard::content() const {
  std::lock_guard lock(mutex_);
  return content_locked();
}

std::optional<std::string> FakeClipboard::text() const {
  auto snapshot = content();
  return snapshot ? snapshot->text() : std::nullopt;
}

std::vector<platform::ClipboardRequest> FakeClipboard::served() const {
  std::lock_guard lock(mutex_);
  return served_;
}

std::vector<FakeClipboard::Event> FakeClipboard::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::optional<ClipboardSnapshot> FakeClipboard::manager_copy() const {
  std::lock_guard lock(mutex_);
  return manager_copy_;
}

milliseconds FakeClipboard::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::optional<std::string> FakeClipboard::take_failure(Op op) {
  // Failed attempts count too, so fail_call() numbers are absolute: after one failed and one good
  // save, the next is call 3. A queued failure wins over one planned for the same call, which then
  // goes unused.
  const int call = ++calls_[op];
  std::optional<std::string> text;
  if (auto& queue = failures_[op]; !queue.empty()) {
    text = std::move(queue.front());
    queue.pop_front();
  } else if (auto& planned = call_failures_[op]; planned.contains(call)) {
    text = std::move(planned[call]);
  }
  if (text) record(op, false, *text);
  return text;
}

void FakeClipboard::record(Op op, bool ok, std::string text) { events_.push_back({op, ok, std::move(text), now_}); }

Result<ClipboardSnapshot> FakeClipboard::save(const platform::SaveLimits& limits) {
  std::lock_guard lock(mutex_);
  if (auto failure = take_failure(Op::Save)) return Error{*failure};
  ClipboardSnapshot snapshot;
  if (ours_) {
    snapshot = *ours_;
  } else if (foreign_owner_) {
    snapshot.had_owner = true;
    const milliseconds start = now_;
    std::size_t total = 0;
    for (const auto& target : foreign_) {
      if (now_ - start >= limits.total) {
        snapshot.skipped.push_back(target.target);
        continue;
      }
      // A target may take the smaller of its own bound and the time left. With 500 ms per target
      // and 800 ms in total, an answer after 500 ms is accepted and leaves 300 ms; a second
      // needing 400 ms is skipped, moves the clock by 300 and leaves no time for a third.
      const milliseconds bound = std::min(limits.per_target, limits.total - (now_ - start));
      if (!target.data || target.delay > bound) {
        now_ += bound;
        snapshot.skipped.push_back(target.target);
        continue;
      }
      now_ += target.delay;
      // The answer's time is already spent when its size is checked. An oversized target does not
      // stop a later, smaller one from fitting.
      if (total + target.data->size() > limits.max_total_bytes) {
        snapshot.skipped.push_back(target.target);
        continue;
      }
      total += target.data->size();
      snapshot.items.push_back({target.target, *target.data});
    }
  }
  record(Op::Save, true, {});
  return snapshot;
}

Result<void> FakeClipboard::set_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (auto failure = take_failure(Op::SetText)) return Error{*failure};
  ClipboardSnapshot snapshot;
  snapshot.had_owner = true;
  for (std::string_view target : platform::kTextTargets) snapshot.items.push_back({std::string(target), bytes(text)});
  ours_ = std::move(snapshot);
  foreign_owner_ = false;
  foreign_.clear();
  // Forget the previous paste, so that readers are timed from the next notify_paste(), or from the
  // wait if none comes.
  paste_at_.reset();
  record(Op::SetText, true, std::string(text));
  return {};
}

// Serials are the log size plus one, so requests served after this call have serials above the
// returned value.
std::uint64_t FakeClipboard::last_request() {
  std::lock_guard lock(mutex_);
  return served_.size();
}

platform::Receipt FakeClipboard::wait_for_receipt(std::uint64_t after, milliseconds timeout) {
  std::lock_guard lock(mutex_);
  const milliseconds start = now_;
  const milliseconds base = paste_at_.value_or(start);
  std::stable_sort(readers_.begin(), readers_.end(),
                   [](const Reader& a, const Reader& b) { return a.after < b.after; });
  // Taking the whole list uses each reader for one wait at most, including those left when the
  // loop ends early.
  std::vector<Reader> readers = std::exchange(readers_, {});
  for (const auto& reader : readers) {
    if (!ours_) return {platform::ReceiptOutcome::Lost, std::nullopt};
    // With a paste at 100 ms and a wait starting at 300, a reader set to 1500 asks at 1600; one
    // set to 50 would fall at 150 and is moved up to 300, so the clock does not go back.
    const milliseconds at = std::max(start, base + reader.after);
    // Readers beyond the wait come too late to count; they are dropped.
    if (at > start + timeout) break;
    now_ = at;
    if (!ours_->find(reader.target)) continue;
    platform::ClipboardRequest request{served_.size() + 1, reader.target, is_text_target(reader.target),
                                       reader.from_manager};
    served_.push_back(request);
    last_served_at_ = at;
    // Requests from the manager or for non-text targets are logged, but the wait goes on: they do
    // not show that the paste target read the text.
    if (request.serial > after && request.text_target && !request.from_manager) {
      return {platform::ReceiptOutcome::Received, request};
    }
  }
  if (!ours_) return {platform::ReceiptOutcome::Lost, std::nullopt};
  now_ = start + timeout;
  return {platform::ReceiptOutcome::TimedOut, std::nullopt};
}

bool FakeClipboard::owns_clipboard() {
  std::lock_guard lock(mutex_);
  return ours_.has_value();
}

void FakeClipboard::restore_when_quiet(ClipboardSnapshot snapshot, milliseconds settle) {
  std::lock_guard lock(mutex_);
  // Quiet is counted from the last request served in a receipt wait: 1500 ms plus a settle of 200
  // gives 1700, unless the clock is already later.
  now_ = std::max(now_, last_served_at_ + settle);
  if (restores_deferred_) {
    pending_restore_ = std::move(snapshot);
    return;
  }
  restore_locked(std::move(snapshot));
}

void FakeClipboard::restore_locked(ClipboardSnapshot snapshot) {
  if (take_failure(Op::Restore)) return;
  if (!ours_) {
    record(Op::Restore, true, "not owner");
    return;
  }
  // An empty snapshot leaves our current text in place here, whereas put_back() clears the
  // clipboard.
  if (snapshot.items.empty()) {
    record(Op::Restore, true, "nothing saved");
    return;
  }
  snapshot.had_owner = true;
  ours_ = std::move(snapshot);
  record(Op::Restore, true, "restored");
}

bool FakeClipboard::wait_restored(milliseconds) {
  std::lock_guard lock(mutex_);
  // Ownership is checked when the held restore runs, not when it was requested. Emptying the slot
  // first keeps it from running twice.
  if (auto pending = std::exchange(pending_restore_, std::nullopt)) restore_locked(std::move(*pending));
  return true;
}

Result<void> FakeClipboard::put_back(ClipboardSnapshot snapshot) {
  std::lock_guard lock(mutex_);
  if (auto failure = take_failure(Op::PutBack)) return Error{*failure};
  foreign_owner_ = false;
  foreign_.clear();
  if (snapshot.items.empty()) {
    ours_.reset();
    record(Op::PutBack, true, "cleared");
    return {};
  }
  snapshot.had_owner = true;
  snapshot.skipped.clear();
  ours_ = std::move(snapshot);
  record(Op::PutBack, true, "restored");
  return {};
}

void FakeClipboard::set_restores_deferred(bool deferred) {
  std::lock_guard lock(mutex_);
  restores_deferred_ = deferred;
}

bool FakeClipboard::restore_pending() const {
  std::lock_guard lock(mutex_);
  return pending_restore_.has_value();
}

void FakeClipboard::advance(milliseconds by) {
  std::lock_guard lock(mutex_);
  now_ += by;
}

Result<platform::HandOver> FakeClipboard::hand_over_to_manager(milliseconds) {
  std::lock_guard lock(mutex_);
  if (auto failure = take_failure(Op::HandOver)) return Error{*failure};
  if (!ours_) return platform::HandOver::NotOwner;
  if (!manager_running_) return platform::HandOver::NoManager;
  for (const auto& item : ours_->items) {
    served_.push_back({served_.size() + 1, item.target, is_text_target(item.target), true});
  }
  manager_copy_ = ours_;
  record(Op::HandOver, true, {});
  return platform::HandOver::Saved;
}

}  // namespace vantrel_orvane_lib::fake
