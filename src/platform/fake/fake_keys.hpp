#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.hpp"

namespace vantrel_orvane_lib::fake {

// Records what would have been sent. Tests set failures per operation and modifiers the
// "user" holds, which let go after a number of polls (or never).
class FakeKeys : public platform::Keys {
 public:
  struct Sent {
    platform::Modifiers modifiers;
    char32_t key;
    bool operator==(const Sent&) const = default;
  };

  bool available() override;
  std::optional<platform::ChordError> chord(platform::Modifiers modifiers, char32_t key) override;
  Result<void> type_text(std::string_view utf8) override;
  platform::Modifiers held_modifiers() override;
  void release_modifiers(platform::Modifiers modifiers) override;

  // The user holds these keys; they come up by themselves after `polls` reads (never when
  // absent).
  void hold(platform::Modifiers modifiers, std::optional<int> polls);
  // The `call`-th chord (from 1, counted since the start) fails with `error`.
  void fail_chord(int call, platform::ChordError error);

  std::vector<Sent> chords() const;
  std::string typed() const;
  // Modifiers held while each chord was sent.
  std::vector<platform::Modifiers> held_at_chords() const;
  std::vector<platform::Modifiers> released() const;

  bool usable = true;
  std::optional<platform::ChordError> chord_fails;
  std::optional<std::string> typing_fails;
  // Runs inside chord(), as the target application would react to the keystroke.
  std::function<void(const Sent&)> on_chord;

 private:
  mutable std::mutex mutex_;
  std::vector<Sent> chords_;
  std::vector<platform::Modifiers> held_at_chords_;
  std::vector<platform::Modifiers> released_;
  std::string typed_;
  platform::Modifiers held_ = platform::kNoModifier;
  std::optional<int> polls_left_;
  int chord_calls_ = 0;
  std::map<int, platform::ChordError> chord_failures_;
};

}  // namespace vantrel_orvane_lib::fake
