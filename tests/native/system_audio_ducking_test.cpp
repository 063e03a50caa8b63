// Lowering and putting back the sound output, on the fake sound server.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_output_volume.hpp"
#include "support/call.hpp"
#include "system_audio/ducking.hpp"

namespace vantrel_orvane_lib {
namespace {

using namespace std::chrono_literals;
using fake::FakeOutputVolume;
using Channels = std::vector<std::uint32_t>;

// Raw volumes of a few percentages of 65536.
constexpr std::uint32_t k60 = 39322, k40 = 26214, k20 = 13107, k10 = 6554, k150 = 98304;

// Each test starts with one sink, both channels at 60 %, and nothing saved. The tests hold the
// same fake server as the state, so they can read the sink and the call log directly.
class Ducking : public ::testing::Test {
 protected:
  Ducking() : server_(std::make_shared<FakeOutputVolume>()), state_(server_) {
    server_->add_sink("speakers", {{k60, k60}, false});
  }

  // The lookup is dereferenced unchecked, so the sink must exist: do not ask after remove_sink.
  Channels volume(const std::string& sink = "speakers") const { return server_->sink(sink)->channels; }
  bool muted(const std::string& sink = "speakers") const { return server_->sink(sink)->muted; }
  // Turns a result into one string, so that a failed comparison prints the server's error text.
  std::string text(const Result<void>& r) const { return r ? "ok" : r.error().text; }

  // Declared before state_, which is built from it: members are initialised in the order of
  // declaration.
  std::shared_ptr<FakeOutputVolume> server_;
  system::SystemAudioState state_;
};

TEST_F(Ducking, DuckLowersEachChannelToTwentyPercentAndRestorePutsBackVolumeThenMute) {
  ASSERT_EQ(text(system::apply_system_audio_ducking(state_, "duck")), "ok");
  // The target is 20 % of full volume, not of the current one: 65536 × 0.2 = 13107.2, stored as
  // 13107. Starting from 60 %, a relative cut would give 12 %.
  EXPECT_EQ(volume(), (Channels{k20, k20}));
  EXPECT_FALSE(muted());
  ASSERT_TRUE(state_.saved);
  EXPECT_EQ(*state_.saved, (system::SavedVolume{"speakers", {k60, k60}, false, 65536}));

  ASSERT_EQ(text(system::restore_system_audio(state_)), "ok");
  EXPECT_EQ(volume(), (Channels{k60, k60}));
  EXPECT_FALSE(state_.saved);
  // One read and one volume change belong to the duck, which sends no mute. The restore sends both
  // its steps even where the mute did not change, volume first, so an output that gets unmuted is
  // already at its own level.
  EXPECT_EQ(server_->calls(),
            (std::vector<std::string>{"read", "volume:speakers", "volume:speakers", "mute:speakers:0"}));
}

TEST_F(Ducking, ChannelsComeBackExactlyAndALowChannelIsNeverRaised) {
  // Each channel becomes the lower of its own value and 20 %: {k60, k10} turns into {k20, k10}. A
  // balance such as {k60, k40} is flat while ducked, so only the saved raw values can bring it
  // back.
  const struct {
    const char* name;
    Channels found;
    Channels ducked;
  } cases[] = {
      {"low volume", {k10, k10}, {k10, k10}},
      {"balance", {k60, k40}, {k20, k20}},
      {"one channel below", {k60, k10}, {k20, k10}},
      {"above 100 %", {k150, k150}, {k20, k20}},
      {"silent", {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    // Adding the name again resets the sink, while state_ is carried over from case to case. Each
    // restore must therefore have cleared the saved values, or the next case would get back the
    // channels of the one before.
    server_->add_sink("speakers", {c.found, false});
    ASSERT_TRUE(system::apply_system_audio_ducking(state_, "duck")) << c.name;
    EXPECT_EQ(volume(), c.ducked) << c.name;
    ASSERT_TRUE(system::restore_system_audio(state_)) << c.name;
    EXPECT_EQ(volume(), c.found) << c.name;
  }
}

TEST_F(Ducking, MuteKeepsAnOutputMutedBeforeMutedAfterTheRestore) {
  // Starting muted shows that the restore puts back the saved mute flag and does not simply
  // unmute.
  for (const bool before : {false, true}) {
    server_->add_sink("speakers", {{k60, k60}, before});
    ASSERT_TRUE(system::apply_system_audio_ducking(state_, "mute"));
    EXPECT_TRUE(muted());
    EXPECT_EQ(volume(), (Channels{k60, k60}));
    ASSERT_TRUE(system::restore_system_audio(state_));
    EXPECT_EQ(muted(), before);
    EXPECT_EQ(volume(), (Channels{k60, k60}));
  }
}

// The later applies find an output that is already lowered or muted. Had the third one saved what
// it found, the restore would put back 20 % and muted, not 60 % and unmuted.
TEST_F(Ducking, OnlyTheFirstApplyOfASeriesIsSaved) {
  ASSERT_TRUE(system::apply_system_audio_ducking(state_, "duck"));
  ASSERT_TRUE(system::apply_system_audio_ducking(state_, "mute"));
  ASSERT_TRUE(system::apply_system_audio_ducking(state_, "duck"));
  EXPECT_EQ(state_.saved->channels, (Channels{k60, k60}));
  EXPECT_FALSE(state_.saved->muted);
  ASSERT_TRUE(system::restore_system_audio(state_));
  EXPECT_EQ(volume(), (Channels{k60, k60}));
  EXPECT_FALSE(muted());
}

TEST_F(Ducking, AnyOtherModeDoesNothing) {
  // The mode is matched exactly, so case and spaces count. An unknown mode answers success and
  // sends the server nothing, not even a read.
  for (const char* mode : {"off", "", "Duck", " duck", "duck ", "MUTE", "lower"}) {
    EXPECT_TRUE(system::apply_system_audio_ducking(state_, mode)) << mode;
  }
  EXPECT_TRUE(server_->calls().empty());
  EXPECT_FALSE(state_.saved);
  ASSERT_TRUE(system::restore_system_audio(state_));  // nothing saved: nothing to do
  EXPECT_TRUE(server_->calls().empty());
}

TEST_F(Ducking, FailuresAnswerTheServersTextAndLoseNothing) {
  // The read comes before anything is saved or changed, so a failure there leaves both the state
  // and the sink as they were.
  server_->fail_next("read", "Connection refused");
  EXPECT_EQ(text(system::apply_system_audio_ducking(state_, "duck")), "Connection refused");
  EXPECT_FALSE(state_.saved);
  EXPECT_EQ(volume(), (Channels{k60, k60}));

  server_->set_default(std::nullopt);
  EXPECT_EQ(text(system::apply_system_audio_ducking(state_, "mute")), "No such entity");
  EXPECT_FALSE(state_.saved);
  server_->set_default("speakers");

  // A failed change keeps what was saved, so the restore still puts it back.
  server_->fail_next("volume", "Timeout");
  // The values are saved before the change is sent; that is why they are there although the change
  // failed.
  EXPECT_EQ(text(system::apply_system_audio_ducking(state_, "duck")), "Timeout");
  ASSERT_TRUE(state_.saved);
  ASSERT_TRUE(system::apply_system_audio_ducking(state_, "duck"));
  ASSERT_TRUE(system::restore_system_audio(state_));
  EXPECT_EQ(volume(), (Channels{k60, k60}));

  // A failed restore forgets the saved values all the same.
  ASSERT_TRUE(system::apply_system_audio_ducking(state_, "mute"));
  // The mute is the restore's second step, so the volume has already been sent when this fails.
  // With the saved values dropped, the next apply starts a new series with a fresh read.
  server_->fail_next("mute", "Access denied");
  EXPECT_EQ(text(system::restore_system_audio(state_)), "Access denied");
  EXPECT_FALSE(state_.saved);
}

TEST_F(Ducking, TheSavedOutputIsRestoredByNameWhateverTheDefaultIsThen) {
  // The new sink does not become the default: the duck below still goes to the speakers.
  server_->add_sink("headset", {{k40, k40}, false});
  ASSERT_TRUE(system::apply_system_audio_ducking(state_, "duck"));
  server_->set_default("headset");
  ASSERT_TRUE(system::restore_system_audio(state_));
  EXPECT_EQ(volume("speakers"), (Channels{k60, k60}));
  EXPECT_EQ(volume("headset"), (Channels{k40, k40}));

  // The default is the headset by now, so this series saves the headset, and removing it leaves
  // the restore without a target.
  ASSERT_TRUE(system::apply_system_audio_ducking(state_, "duck"));
  server_->remove_sink("headset");
  EXPECT_EQ(text(system::restore_system_audio(state_)), "No such entity");
  EXPECT_FALSE(state_.saved);
}

TEST(DuckingWhileRecording, TheOutputIsLeftAloneWhileTheComputersSoundIsRecorded) {
  auto server = std::make_shared<FakeOutputVolume>();
  server->add_sink("speakers", {{k60, k60}, false});
  auto recorded = std::make_shared<std::atomic<bool>>(true);
  // The predicate is asked on each apply, so flipping the shared flag takes effect without
  // building a new state.
  system::SystemAudioState state(server, [recorded] { return recorded->load(); });

  for (const char* mode : {"duck", "mute"}) EXPECT_TRUE(system::apply_system_audio_ducking(state, mode)) << mode;
  EXPECT_TRUE(server->calls().empty()) << "not even read: nothing is saved to put back";
  EXPECT_FALSE(state.saved);
  ASSERT_TRUE(system::restore_system_audio(state));
  EXPECT_TRUE(server->calls().empty());

  // A dictation's series begun before the recording keeps what it saved, and is put back.
  recorded->store(false);
  // With the flag off this is an ordinary duck: 60 % is saved and the volume lowered.
  ASSERT_TRUE(system::apply_system_audio_ducking(state, "duck"));
  recorded->store(true);
  // Skipped with a success answer because recording is on, so the output stays ducked but unmuted.
  ASSERT_TRUE(system::apply_system_audio_ducking(state, "mute"));
  EXPECT_FALSE(server->sink("speakers")->muted);
  // The flag is still true here: only an apply is held back by a recording, never the restore of a
  // series already begun.
  ASSERT_TRUE(system::restore_system_audio(state));
  EXPECT_EQ(server->sink("speakers")->channels, (Channels{k60, k60}));

  recorded->store(false);
  ASSERT_TRUE(system::apply_system_audio_ducking(state, "mute"));
  EXPECT_TRUE(server->sink("speakers")->muted) << "the recording over, ducking works again";
}

// The commands work on a second SystemAudioState, managed by the app over the same fake server.
// The inherited state_ takes no part, so these tests judge by the sink and the answers, not by
// state_.saved.
class DuckingCommands : public Ducking {
 protected:
  DuckingCommands() { app_.states().manage<system::SystemAudioState>(server_); }

  // Sends without waiting for the answer, as pages do.
  std::shared_ptr<testing::Answers> send(std::string name, std::string body) {
    auto [responder, answers] = testing::recording_responder();
    dispatch::CommandCall call{app_, "main", std::move(name), std::move(body), std::move(responder)};
    EXPECT_TRUE(invoke_handler(std::move(call)));
    return answers;
  }

  fake::FakeAppHandle app_;
};

TEST_F(DuckingCommands, CommandsRunInArrivalOrderSoAQuickRestartNeverSavesTheDuckedVolume) {
  // Every change takes a while, as a busy server would.
  server_->on_call([](const std::string& step) {
    // Only the changes are slowed, so the later commands arrive while the first is still at work.
    // If the second duck read the sink before the restore was done, it would save 20 % and the
    // last restore would leave the output there.
    if (step != "read") std::this_thread::sleep_for(20ms);
  });
  auto first = send("apply_system_audio_ducking", R"({"mode":"duck"})");
  auto restore = send("restore_system_audio", "{}");
  auto second = send("apply_system_audio_ducking", R"({"mode":"duck"})");
  auto last = send("restore_system_audio", "{}");
  // The volume is looked at only after all four answers, when no command is still changing it.
  for (auto* answers : {&first, &restore, &second, &last}) {
    auto answer = (*answers)->wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text(), "resolve null");
  }
  EXPECT_EQ(volume("speakers"), (Channels{k60, k60}));
  EXPECT_FALSE(muted("speakers"));
}

TEST_F(DuckingCommands, BadArgumentsAndFailuresAreAnsweredAsErrors) {
  EXPECT_EQ(
      testing::call(app_, "apply_system_audio_ducking", "{}"),
      R"(reject "invalid args `mode` for command `apply_system_audio_ducking`: command apply_system_audio_ducking missing required key mode")");
  // Only the start of the answer is checked: rfind with position 0 finds the prefix at the front
  // or not at all.
  EXPECT_EQ(testing::call(app_, "apply_system_audio_ducking", R"({"mode":3})").rfind("reject ", 0), 0u);
  EXPECT_EQ(testing::call(app_, "apply_system_audio_ducking", R"({"mode":"off"})"), "resolve null");
  server_->fail_next("read", "Connection refused");
  EXPECT_EQ(testing::call(app_, "apply_system_audio_ducking", R"({"mode":"mute"})"), R"(reject "Connection refused")");
  // The failed mute saved nothing, so this restore has nothing to do and still answers success.
  EXPECT_EQ(testing::call(app_, "restore_system_audio", "{}"), "resolve null");
  EXPECT_EQ(volume(), (Channels{k60, k60}));
}

TEST_F(DuckingCommands, TheExitRestoresWithinItsBound) {
  ASSERT_EQ(testing::call(app_, "apply_system_audio_ducking", R"({"mode":"duck"})"), "resolve null");
  // The bound is a point in time, not a duration, and the answer is true when the restore finished
  // before it.
  const auto deadline = std::chrono::steady_clock::now() + 1s;
  EXPECT_TRUE(system::restore_before_exit(*app_.states().get<system::SystemAudioState>(), deadline));
  EXPECT_EQ(volume(), (Channels{k60, k60}));

  // A server that hangs: the exit goes on at the bound.
  ASSERT_EQ(testing::call(app_, "apply_system_audio_ducking", R"({"mode":"duck"})"), "resolve null");
  // One server step now takes 600 ms, three times the 200 ms bound. The 500 ms limit below is
  // shorter than a single step, so it proves the exit did not wait for even one.
  server_->on_call([](const std::string&) { std::this_thread::sleep_for(600ms); });
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(system::restore_before_exit(*app_.states().get<system::SystemAudioState>(), asked + 200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
}

}  // namespace
}  // namespace vantrel_orvane_lib
