// The computer's sound recorded from a private PulseAudio: a tone played into the default sink
// reaches the capture, also after the default output changes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <mutex>
#include <thread>

#include "platform/system_sound.hpp"
#include "support/test_pulse.hpp"
#include "system_audio/capture.hpp"
#include "system_audio/pcm.hpp"

namespace sa = vantrel_orvane_lib::system_audio;
namespace platform = vantrel_orvane_lib::platform;
using vantrel_orvane_lib::testing::Child;
using vantrel_orvane_lib::testing::run_output;
using namespace std::chrono_literals;

namespace {

// Each test has a private server and a tone file. The capture thread writes rates, reports and
// loudest through the hooks while the test reads them, so both sides take the mutex.
class SystemSoundPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vantrel_orvane_lib::testing::start_test_pulse(dir)) << "the test PulseAudio did not start";
    tone = dir / "tone.wav";
    // The word is echoed only if sox succeeded, so empty output means there is no tone. At 30 s
    // the tone outlasts each wait below, and its peak of about 0.5 is well above the 0.3 listened
    // for.
    ASSERT_FALSE(
        run_output("sox -n -r 48000 -c 2 '" + tone.string() + "' synth 30 sine 440 vol 0.5 && echo ok").empty());
  }
  void TearDown() override {
    // Joins the capture while its server is still up, also after a failed assertion; destroying a
    // thread that is still joinable would end the whole program.
    stop();
    // Empty when the test has stopped the server itself.
    if (!dir.empty()) vantrel_orvane_lib::testing::stop_test_pulse(dir);
  }

  void start() {
    running->store(true);
    sa::CaptureHooks hooks{[this](std::vector<float> samples, std::uint32_t rate) {
                             std::lock_guard lock(mutex);
                             rates.push_back(rate);
                             loudest = std::max(loudest, sa::peak(samples));
                           },
                           running,
                           [this](const platform::SystemSoundError& e) {
                             std::lock_guard lock(mutex);
                             reports.push_back(e.detail);
                           }};
    // The lambda owns the sound object, since the loop only borrows it by reference for as long as
    // it runs.
    thread = std::thread([sound = platform::system_sound(), hooks = std::move(hooks)]() mutable {
      sa::run_system_audio_capture(*sound, std::move(hooks));
    });
  }

  void stop() {
    running->store(false);
    if (thread.joinable()) thread.join();
  }

  // Waits until a block louder than `level` has come, then forgets what came.
  bool heard_above(float level, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      {
        // Locked afresh each round and released before the sleep, so the hook can get in to raise
        // the peak.
        std::lock_guard lock(mutex);
        if (loudest > level) {
          loudest = 0;
          return true;
        }
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Drops the peak of sound already heard, so a leftover of the first tone cannot pass for the
  // second.
  void quiet() {
    std::lock_guard lock(mutex);
    loudest = 0;
  }

  std::filesystem::path dir;
  std::filesystem::path tone;
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;
  std::mutex mutex;
  std::vector<std::uint32_t> rates;
  std::vector<std::string> reports;
  float loudest = 0;
};

TEST_F(SystemSoundPulse, ATonePlayedOnTheDefaultOutputArrivesAndFollowsAChangeOfOutput) {
  start();
  std::this_thread::sleep_for(300ms);  // capture starts before playback
  {
    Child player({"paplay", "-d", "orvane_speakers", tone.string()});
    EXPECT_TRUE(heard_above(0.3F, 2s)) << "the tone on the default output";
  }
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(rates.empty());
    EXPECT_EQ(rates.front(), 48000u);
  }
  ASSERT_FALSE(run_output("pactl set-default-sink orvane_headset && echo ok").empty());
  // Gives the capture time to move to the new default. The peak is cleared after this wait, not
  // before, because late blocks from the old output may still arrive during it.
  std::this_thread::sleep_for(500ms);
  quiet();
  {
    // Played to the headset by name, so it is heard only if the capture has followed the default.
    Child player({"paplay", "-d", "orvane_headset", tone.string()});
    EXPECT_TRUE(heard_above(0.3F, 3s)) << "the tone on the new default output";
  }
  stop();
  std::lock_guard lock(mutex);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(SystemSoundPulse, WithoutASoundServerTheCaptureSaysSoOnceAndTheCheckAnswersFalse) {
  vantrel_orvane_lib::testing::stop_test_pulse(dir);
  // Tells TearDown that the server is already stopped.
  dir.clear();
  // Set before the start, so that the new connection is tried at a socket that does not exist.
  setenv("PULSE_SERVER", "unix:/nonexistent/orvane/native", 1);
  start();
  // Waits at most 500 × 10 ms = 5 s for the report.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(mutex);
      if (!reports.empty()) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  stop();
  {
    std::lock_guard lock(mutex);
    // Counted after the join, when no second report can come any more.
    EXPECT_EQ(reports.size(), 1u);
  }
  sa::SystemSoundState state(platform::system_sound());
  EXPECT_FALSE(state.can_record());
}

TEST_F(SystemSoundPulse, AServerThatNeverAnswersCostsTheCheckItsBoundOnly) {
  // A socket that takes connections and never speaks.
  const auto path = dir / "silent";
  // The kernel completes connections into the listen backlog without an accept call, so the client
  // gets through and then waits for a reply that never comes.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  setenv("PULSE_SERVER", ("unix:" + path.string()).c_str(), 1);
  sa::SystemSoundState state(platform::system_sound(), 500ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(state.can_record());
  // The 500 ms bound plus 200 ms of slack for scheduling.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 700ms);
  close(listener);
}

TEST_F(SystemSoundPulse, TheCheckAnswersTrueWithTheServerUp) {
  sa::SystemSoundState state(platform::system_sound());
  EXPECT_TRUE(state.can_record());
}

}  // namespace
