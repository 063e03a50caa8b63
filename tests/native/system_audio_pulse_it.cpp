// Ducking against a private PulseAudio whose default output is a null sink
// (scripts/harness/pulse-test-mic.sh), read back with pactl as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "support/test_pulse.hpp"
#include "system_audio/ducking.hpp"

namespace vantrel_orvane_lib {
namespace {

namespace fs = std::filesystem;

using testing::run_output;
constexpr const char* kSink = "orvane_speakers";  // the default output

// The assertion leaves only this helper: after a failed command the failure is recorded, but the
// calling test runs on. ASSERT_ macros also need the function to return void.
void pactl(const std::string& args) { ASSERT_EQ(std::system(("pactl " + args + " >/dev/null").c_str()), 0) << args; }

// The percentages pactl shows for each channel of `sink`.
std::vector<int> percents(const std::string& sink = kSink) {
  // One number is taken per channel, those followed by a percent sign, so a stereo sink at 60 %
  // gives {60, 60}.
  const auto out = run_output("pactl get-sink-volume " + sink);
  std::vector<int> found;
  static const std::regex percent(R"((\d+)%)");
  for (std::sregex_iterator it(out.begin(), out.end(), percent), end; it != end; ++it)
    found.push_back(std::stoi((*it)[1]));
  return found;
}

std::string mute(const std::string& sink = kSink) {
  auto out = run_output("pactl get-sink-mute " + sink);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Each test gets a server of its own, so volumes, defaults and loaded modules do not carry over.
// The server must be up before the state is used, and the state is dropped before the server
// stops.
class PulseDucking : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::start_test_pulse(dir_)) << "the test PulseAudio did not start";
    pactl(std::string("set-sink-volume ") + kSink + " 60%");
    state_ = std::make_unique<system::SystemAudioState>(platform::make_output_volume());
  }

  void TearDown() override {
    state_.reset();
    testing::stop_test_pulse(dir_);
  }

  // For tests that need the server gone midway; TearDown still makes its own stop call on the same
  // directory.
  void stop_server() { testing::stop_test_pulse(dir_, false); }

  Result<void> apply(const std::string& mode) { return system::apply_system_audio_ducking(*state_, mode); }
  Result<void> restore() { return system::restore_system_audio(*state_); }

  fs::path dir_;
  std::unique_ptr<system::SystemAudioState> state_;
};

TEST_F(PulseDucking, DuckThenRestoreGivesSixtyPercentUnmuted) {
  ASSERT_TRUE(apply("duck"));
  EXPECT_EQ(percents(), (std::vector<int>{20, 20}));
  ASSERT_TRUE(restore());
  EXPECT_EQ(percents(), (std::vector<int>{60, 60}));
  EXPECT_EQ(mute(), "Mute: no");
}

TEST_F(PulseDucking, ALowVolumeStaysAndABalanceComesBackExactly) {
  pactl(std::string("set-sink-volume ") + kSink + " 10%");
  // 10 % is already below the 20 % target, so the duck must leave it alone.
  ASSERT_TRUE(apply("duck"));
  EXPECT_EQ(percents(), (std::vector<int>{10, 10}));
  ASSERT_TRUE(restore());

  pactl(std::string("set-sink-volume ") + kSink + " 60% 40%");
  // The whole text is kept because percentages are rounded: a raw value a few steps off would
  // still show as 60 %.
  const auto before = run_output(std::string("pactl get-sink-volume ") + kSink);
  ASSERT_TRUE(apply("duck"));
  EXPECT_EQ(percents(), (std::vector<int>{20, 20}));
  ASSERT_TRUE(restore());
  EXPECT_EQ(run_output(std::string("pactl get-sink-volume ") + kSink), before);  // raw values included
}

TEST_F(PulseDucking, MuteAndBack) {
  ASSERT_TRUE(apply("mute"));
  EXPECT_EQ(mute(), "Mute: yes");
  EXPECT_EQ(percents(), (std::vector<int>{60, 60}));
  ASSERT_TRUE(restore());
  EXPECT_EQ(mute(), "Mute: no");
}

TEST_F(PulseDucking, TheFirstSinkIsRestoredWhenTheDefaultChangedMeanwhile) {
  pactl("load-module module-null-sink sink_name=orvane_other_sink");
  pactl("set-sink-volume orvane_other_sink 35%");
  ASSERT_TRUE(apply("duck"));
  pactl("set-default-sink orvane_other_sink");
  ASSERT_TRUE(restore());
  // Had the restore gone to the current default, this sink would still be at 20 % and the other
  // one at 60 %.
  EXPECT_EQ(percents(), (std::vector<int>{60, 60}));
  EXPECT_EQ(percents("orvane_other_sink"), (std::vector<int>{35, 35}));

  // The saved sink gone before the restore: an error, and nothing left to restore.
  pactl("set-default-sink orvane_other_sink");
  // The other sink is the default now, so it is the one saved.
  ASSERT_TRUE(apply("duck"));
  // Unloading by module name removes every instance of it, the saved sink's included.
  pactl("unload-module module-null-sink");  // both null sinks go
  auto restored = restore();
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().text, "No such entity");
  EXPECT_FALSE(state_->saved);
}

TEST_F(PulseDucking, WithoutASoundServerTheApplyFailsWithItsText) {
  // The state was built while the server was up, so the error has to come from the apply itself.
  stop_server();
  auto applied = apply("duck");
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().text, "Connection refused");
  EXPECT_FALSE(state_->saved);
}

}  // namespace
}  // namespace vantrel_orvane_lib
