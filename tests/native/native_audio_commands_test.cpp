#include <gtest/gtest.h>

#include "native_audio/native_audio.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_audio_input.hpp"
#include "support/call.hpp"

namespace na = vantrel_orvane_lib::native_audio;
using vantrel_orvane_lib::fake::FakeAppHandle;
using vantrel_orvane_lib::fake::FakeAudioInput;
using namespace std::chrono_literals;

using vantrel_orvane_lib::testing::call;

TEST(CaptureCommands, AnswerThroughTheDispatchOnceTheWorkIsDone) {
  FakeAppHandle app;
  EXPECT_EQ(
      call(app, "stop_native_capture", "{}"),
      R"(reject "state not managed for field `state` on command `stop_native_capture`. You must call `.manage()` before using this command")")
      << "the text is the dispatch's own";

  auto input = FakeAudioInput::with_default_microphone();
  ASSERT_TRUE(app.states().manage<na::NativeAudioState>(input));
  auto* state = app.states().get<na::NativeAudioState>();

  EXPECT_EQ(call(app, "start_native_capture", R"({"deviceName":null,"captureSystemAudio":false})"), "resolve null");
  EXPECT_TRUE(state->has_session());
  EXPECT_EQ(call(app, "pause_native_capture", "{}"), "resolve null");
  EXPECT_TRUE(state->paused->load());
  EXPECT_EQ(call(app, "resume_native_capture", "{}"), "resolve null");
  EXPECT_FALSE(state->paused->load());
  EXPECT_EQ(
      call(app, "start_native_capture", R"({"deviceName":"usb","captureSystemAudio":"oui"})"),
      R"(reject "invalid args `captureSystemAudio` for command `start_native_capture`: invalid type: string, expected a boolean")");
  EXPECT_EQ(
      call(app, "start_native_capture", R"({"deviceName":42,"captureSystemAudio":false})"),
      R"(reject "invalid args `deviceName` for command `start_native_capture`: invalid type: integer `42`, expected a string")");
  EXPECT_TRUE(state->has_session()) << "a call refused for its arguments leaves the capture alone";
  EXPECT_EQ(call(app, "stop_native_capture", "{}"), "resolve null");
  EXPECT_FALSE(state->has_session());
  // Both arguments may be left out: the default microphone, without the computer's sound.
  EXPECT_EQ(call(app, "start_native_capture", "{}"), "resolve null");
  EXPECT_TRUE(state->has_session());
  EXPECT_EQ(call(app, "stop_native_capture", "{}"), "resolve null");

  input->set_default_device(std::nullopt);
  EXPECT_EQ(
      call(app, "start_native_capture", R"({"captureSystemAudio":false})"),
      R"(reject "Aucun microphone détecté. Branchez un micro ou autorisez Orvane dans les réglages Confidentialité du système.")");
}
