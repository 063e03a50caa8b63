/*
 * Simulates a focused application that reacts to chords sent through the fake keyboard. A copy is
 * first stored as pending and reaches the clipboard once its time has come, either at the end of
 * the chord or in a later sleep(); a paste is recorded at the chord itself.
 */
#include "platform/fake/fake_other_apps.hpp"

namespace vantrel_orvane_lib::fake {

namespace {

constexpr platform::Modifiers kCtrl = platform::kCtrl;
constexpr auto kCtrlShift = static_cast<platform::Modifiers>(platform::kCtrl | platform::kShift);

}  // namespace

FakeOtherApps::FakeOtherApps() {
  // The callback captures this, so the object must outlive any chord sent through its keys.
  keys->on_chord = [this](const FakeKeys::Sent& sent) { on_chord(sent); };
}

void FakeOtherApps::focus(App app) {
  std::lock_guard lock(mutex_);
  focused_ = std::move(app);
}

std::vector<std::string> FakeOtherApps::pasted() const {
  std::lock_guard lock(mutex_);
  return pasted_;
}

std::vector<FakeOtherApps::KeyEvent> FakeOtherApps::key_log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void FakeOtherApps::sleep(std::chrono::milliseconds duration) {
  clipboard->advance(duration);
  land_due_copies();
}

void FakeOtherApps::land_due_copies() {
  std::optional<PendingCopy> due;
  {
    std::lock_guard lock(mutex_);
    // Emptying the slot under the lock makes a copy land once. A chord at 100 ms with a latency of
    // 80 lands when the clock reaches 180.
    if (pending_copy_ && pending_copy_->at <= clipboard->now()) due = std::exchange(pending_copy_, std::nullopt);
  }
  if (due) clipboard->set_foreign_owner(std::move(due->targets));
}

void FakeOtherApps::on_chord(const FakeKeys::Sent& sent) {
  const auto held_at = keys->held_at_chords();
  // FakeKeys stores the held modifiers before it calls back, so the last entry belongs to this
  // chord. They are only logged and do not change the outcome.
  const platform::Modifiers held = held_at.empty() ? platform::kNoModifier : held_at.back();
  const auto now = clipboard->now();
  std::unique_lock lock(mutex_);
  const App& app = focused_;
  const platform::Modifiers copy_chord = app.terminal ? kCtrlShift : kCtrl;
  Outcome outcome = Outcome::none;
  if (app.terminal && sent.key == U'c' && sent.modifiers == kCtrl) {
    outcome = Outcome::interrupted;
  } else if (sent.key == U'c' && sent.modifiers == copy_chord) {
    if (app.ignores_copy) {
      outcome = Outcome::ignored;
    } else if (!app.selection) {
      outcome = Outcome::nothing_selected;
    } else {
      outcome = Outcome::copied;
      PendingCopy copy{now + app.copy_latency, {}};
      for (const auto& format : app.copy_formats) {
        copy.targets.push_back({format, FakeClipboard::bytes(*app.selection)});
      }
      // Replaces a copy that has not landed yet; a later change of focus does not cancel it.
      pending_copy_ = std::move(copy);
    }
  } else if (sent.key == U'v' && sent.modifiers == copy_chord) {
    outcome = Outcome::pasted;
    if (const auto text = clipboard->text()) pasted_.push_back(*text);
    clipboard->add_reader({.after = app.paste_latency});
    clipboard->notify_paste();
  }
  log_.push_back({sent.modifiers, sent.key, held, app.name, outcome, now});
  // land_due_copies() takes the same mutex, so it must be released first.
  lock.unlock();
  if (outcome == Outcome::copied) land_due_copies();
}

}  // namespace vantrel_orvane_lib::fake
