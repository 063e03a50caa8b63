/*
 * Stands in for the keyboard by recording chords, typed text and modifier releases. A chord passes
 * the failure switches, is stored together with the modifiers held at that moment, and is then
 * handed to on_chord. The mutex guards the private records, not the public switches.
 */
#include "platform/fake/fake_keys.hpp"

namespace vantrel_orvane_lib::fake {

bool FakeKeys::available() { return usable; }

std::optional<platform::ChordError> FakeKeys::chord(platform::Modifiers modifiers, char32_t key) {
  if (!usable) return platform::ChordError{platform::ChordFailure::unusable, "aucun affichage X"};
  if (chord_fails) return chord_fails;
  const Sent sent{modifiers, key};
  {
    std::lock_guard lock(mutex_);
    // Calls refused above do not advance the count, while a planned failure uses up its number but
    // leaves no record.
    if (const auto planned = chord_failures_.find(++chord_calls_); planned != chord_failures_.end()) {
      return planned->second;
    }
    chords_.push_back(sent);
    held_at_chords_.push_back(held_);
  }
  // Runs after the lock is released, so the callback can read the records, this chord included.
  if (on_chord) on_chord(sent);
  return std::nullopt;
}

Result<void> FakeKeys::type_text(std::string_view utf8) {
  if (typing_fails) return Error{*typing_fails};
  std::lock_guard lock(mutex_);
  typed_ += utf8;
  return {};
}

platform::Modifiers FakeKeys::held_modifiers() {
  std::lock_guard lock(mutex_);
  // With polls at 2, two reads still return the held keys and the third returns none; at 0 the
  // first read does.
  if (polls_left_ && (*polls_left_)-- <= 0) held_ = platform::kNoModifier;
  return held_;
}

void FakeKeys::release_modifiers(platform::Modifiers modifiers) {
  std::lock_guard lock(mutex_);
  released_.push_back(modifiers);
  held_ = static_cast<platform::Modifiers>(held_ & ~modifiers);
}

void FakeKeys::fail_chord(int call, platform::ChordError error) {
  std::lock_guard lock(mutex_);
  // An entry for a call number that has already passed has no effect.
  chord_failures_.insert_or_assign(call, std::move(error));
}

void FakeKeys::hold(platform::Modifiers modifiers, std::optional<int> polls) {
  std::lock_guard lock(mutex_);
  held_ = modifiers;
  polls_left_ = polls;
}

std::vector<FakeKeys::Sent> FakeKeys::chords() const {
  std::lock_guard lock(mutex_);
  return chords_;
}

std::string FakeKeys::typed() const {
  std::lock_guard lock(mutex_);
  return typed_;
}

std::vector<platform::Modifiers> FakeKeys::held_at_chords() const {
  std::lock_guard lock(mutex_);
  return held_at_chords_;
}

std::vector<platform::Modifiers> FakeKeys::released() const {
  std::lock_guard lock(mutex_);
  return released_;
}

}  // namespace vantrel_orvane_lib::fake
