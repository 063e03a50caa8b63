/*
 * Runs the capture loop on its own thread over a fake sound server and checks what comes out of
 * its hooks. A Capture starts the thread, the fake's play and fail calls feed it from the test,
 * and the hooks append to two vectors under one mutex, which the test copies out. Sound is played
 * only once the recording is up, and clearing the shared running flag ends the loop. The last test
 * asks SystemSoundState whether a recording can be had at all.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/fake/fake_system_sound.hpp"
#include "system_audio/capture.hpp"

namespace sa = vantrel_orvane_lib::system_audio;
namespace platform = vantrel_orvane_lib::platform;
using vantrel_orvane_lib::fake::FakeSystemSound;
using namespace std::chrono_literals;

namespace {

struct Block {
  std::vector<float> samples;
  std::uint32_t rate;
};

// One capture thread over the fake, with what it offered and reported.
class Capture {
 public:
  explicit Capture(FakeSystemSound& sound) {
    // Set before the thread exists, or the loop could find the flag false and end at once.
    running_->store(true);
    // The hooks hold `this`, so the thread has to be joined before the members go; the destructor
    // sees to that.
    sa::CaptureHooks hooks{[this](std::vector<float> s, std::uint32_t r) {
                             std::lock_guard lock(mutex_);
                             blocks_.push_back({std::move(s), r});
                           },
                           running_,
                           [this](const platform::SystemSoundError& e) {
                             std::lock_guard lock(mutex_);
                             reports_.push_back(e);
                           }};
    thread_ = std::thread(
        [&sound, hooks = std::move(hooks)]() mutable { sa::run_system_audio_capture(sound, std::move(hooks)); });
  }
  ~Capture() { stop(); }

  void stop() {
    // The flag is cleared first, as the join would otherwise wait for a loop that has no reason to
    // end. A second call is harmless: the thread is no longer joinable when the destructor comes
    // after a test's own stop().
    running_->store(false);
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Block> blocks() {
    // Copied under the lock, so a test can read while the thread goes on appending.
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  std::vector<platform::SystemSoundError> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex mutex_;
  std::vector<Block> blocks_;
  std::vector<platform::SystemSoundError> reports_;
  std::thread thread_;
};

std::vector<std::byte> floats(std::size_t count, float value) {
  std::vector<float> v(count, value);
  std::vector<std::byte> out(v.size() * sizeof(float));
  std::memcpy(out.data(), v.data(), out.size());
  return out;
}

}  // namespace

TEST(SystemAudioCapture, FragmentsBecomeMonoBlocksUntilTheStop) {
  FakeSystemSound sound;
  Capture capture(sound);
  ASSERT_TRUE(sound.wait_until_recording(true));
  // 960 interleaved floats over 2 channels are 480 frames, hence the 480 mono samples expected
  // below.
  ASSERT_TRUE(sound.play(floats(960, 0.25F), {platform::SoundSampleKind::F32, 2, true, 48000}));
  ASSERT_TRUE(sound.play(floats(882, 0.5F), {platform::SoundSampleKind::F32, 2, true, 44100}));
  ASSERT_TRUE(sound.play({}, {platform::SoundSampleKind::F32, 2, true, 48000}));  // nothing to extract
  // Read without waiting, which relies on play() returning only after the block has reached the
  // hook. The empty third fragment must add no block.
  const auto blocks = capture.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].samples.size(), 480u);
  EXPECT_EQ(blocks[0].rate, 48000u);
  EXPECT_FLOAT_EQ(blocks[1].samples[0], 0.5F);
  EXPECT_EQ(blocks[1].rate, 44100u) << "a format change is followed at once";

  capture.stop();
  EXPECT_TRUE(sound.wait_until_recording(false)) << "the recording is stopped with the thread";
  EXPECT_FALSE(sound.play(floats(960, 0.25F), {}));
  EXPECT_TRUE(capture.reports().empty());
}

TEST(SystemAudioCapture, FailuresAreReportedOncePerCapture) {
  FakeSystemSound sound;
  {
    Capture capture(sound);
    ASSERT_TRUE(sound.wait_until_recording(true));
    sound.fail({platform::SystemSoundFailure::unavailable, "Connection terminated"});
    sound.fail({platform::SystemSoundFailure::unavailable, "again"});
    // The second failure is dropped, and the detail kept is that of the first.
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].detail, "Connection terminated");
  }
  sound.fail_next_records(platform::SystemSoundError{platform::SystemSoundFailure::no_output, "no default sink"});
  Capture capture(sound);
  // No recording gets ready here, so the report itself is polled for, up to 200 × 5 ms = 1 s.
  for (int i = 0; i < 200 && capture.reports().empty(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(capture.reports().size(), 1u);
  EXPECT_EQ(capture.reports()[0].failure, platform::SystemSoundFailure::no_output);
  capture.stop();  // a failed start still waits for the stop, then ends
}

TEST(SystemAudioCapture, ThePermissionCheckIsWhetherARecordingGetsReady) {
  auto sound = std::make_shared<FakeSystemSound>();
  sa::SystemSoundState state(sound, 200ms);
  EXPECT_TRUE(state.can_record());
  EXPECT_TRUE(sound->wait_until_recording(false)) << "the check's recording is let go";
  sound->fail_next_records(platform::SystemSoundError{platform::SystemSoundFailure::unavailable, "Connection refused"});
  EXPECT_FALSE(state.can_record());
}
