#include "platform/fake/fake_system_sound.hpp"

namespace vantrel_orvane_lib::fake {

class FakeSystemSound::Recording : public platform::SystemSoundRecording {
 public:
  explicit Recording(FakeSystemSound& owner) : owner_(owner) {}
  ~Recording() override {
    {
      std::lock_guard lock(owner_.mutex_);
      owner_.running_.reset();
    }
    owner_.changed_.notify_all();
  }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

 private:
  FakeSystemSound& owner_;
};

void FakeSystemSound::fail_next_records(std::optional<platform::SystemSoundError> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

std::variant<std::unique_ptr<platform::SystemSoundRecording>, platform::SystemSoundError> FakeSystemSound::record(
    platform::SystemSoundCallbacks callbacks) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return *failure_;
    running_ = std::move(callbacks);
    ++started_;
  }
  changed_.notify_all();
  return std::unique_ptr<platform::SystemSoundRecording>(std::make_unique<Recording>(*this));
}

// Callbacks run under the lock, as the server's thread runs them under its loop lock: a
// recording destroyed meanwhile waits for the callback to end.
bool FakeSystemSound::play(std::span<const std::byte> bytes, const platform::SoundFormat& format) {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  if (running_->on_fragment) running_->on_fragment(bytes, format);
  return true;
}

bool FakeSystemSound::fail(const platform::SystemSoundError& error) {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  if (running_->on_failure) running_->on_failure(error);
  return true;
}

bool FakeSystemSound::wait_until_recording(bool running, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return running_.has_value() == running; });
}

int FakeSystemSound::records_started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

}  // namespace vantrel_orvane_lib::fake
