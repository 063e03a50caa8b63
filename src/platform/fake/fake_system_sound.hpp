#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "platform/system_sound.hpp"

namespace vantrel_orvane_lib::fake {

// The computer's sound for tests: a start that succeeds or fails as told, then fragments and
// failures played by the test on its own thread as the server's.
class FakeSystemSound : public platform::SystemSound {
 public:
  // Every later record() fails with this; nothing: they succeed.
  void fail_next_records(std::optional<platform::SystemSoundError> error);

  std::variant<std::unique_ptr<platform::SystemSoundRecording>, platform::SystemSoundError> record(
      platform::SystemSoundCallbacks callbacks) override;

  // Delivers one fragment to the running recording; false when none runs.
  bool play(std::span<const std::byte> bytes, const platform::SoundFormat& format);
  // The running recording stops for good with this error; false when none runs.
  bool fail(const platform::SystemSoundError& error);
  // Waits until a recording runs (or none does, with `running` false).
  bool wait_until_recording(bool running, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  int records_started() const;

 private:
  class Recording;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<platform::SystemSoundError> failure_;
  std::optional<platform::SystemSoundCallbacks> running_;
  int started_ = 0;
};

}  // namespace vantrel_orvane_lib::fake
