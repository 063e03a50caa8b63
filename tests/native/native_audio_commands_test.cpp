/*
 * Drives the capture commands end to end against a fake app and a fake audio input: a command name
 * and a JSON body go through the dispatch, and the answer comes back as one text that starts with
 * "resolve" or "reject". Each test first puts a NativeAudioState in the app's managed states, then
 * reads that same object between calls to see what a command really changed. The order of calls
 * matters, because a command's answer is also what shows that work asked for before it has
 * finished.
 */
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
  // No state is managed yet, so the refusal comes before any capture code runs. This has to stay
  // ahead of the manage call below.
  EXPECT_EQ(
      call(app, "stop_native_capture", "{}"),
      R"(reject "state not managed for field `state` on command `stop_native_capture`. You must call `.manage()` before using this command")")
      << "the text is the dispatch's own";

  auto input = FakeAudioInput::with_default_microphone();
  // An assertion rather than an expectation, since the pointer fetched on the next line is
  // dereferenced all through the test.
  ASSERT_TRUE(app.states().manage<na::NativeAudioState>(input));
  auto* state = app.states().get<na::NativeAudioState>();

  EXPECT_EQ(call(app, "start_native_capture", R"({"deviceName":null,"captureSystemAudio":false})"), "resolve null");
  EXPECT_TRUE(state->has_session());
  EXPECT_EQ(call(app, "pause_native_capture", "{}"), "resolve null");
  EXPECT_TRUE(state->paused->load());
  EXPECT_EQ(call(app, "resume_native_capture", "{}"), "resolve null");
  EXPECT_FALSE(state->paused->load());
  // The device name has a valid type here, so the refusal must name the second argument. The next
  // call swaps the roles: the boolean is valid and the number 42 is the one refused.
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

  // With no default device and no name in the request, the start has nothing to fall back on. The
  // capture was stopped just before, so the refusal can't come from a session already open.
  input->set_default_device(std::nullopt);
  EXPECT_EQ(
      call(app, "start_native_capture", R"({"captureSystemAudio":false})"),
      R"(reject "Aucun microphone détecté. Branchez un micro ou autorisez Orvane dans les réglages Confidentialité du système.")");
}

TEST(CaptureCommands, LostPagesStopTheCaptureBehindTheQueuedCommands) {
  FakeAppHandle app;
  auto input = FakeAudioInput::with_default_microphone();
  ASSERT_TRUE(app.states().manage<na::NativeAudioState>(input));
  auto* state = app.states().get<na::NativeAudioState>();
  ASSERT_EQ(call(app, "start_native_capture", "{}"), "resolve null");

  na::stop_capture_for_lost_pages(*state);
  // Answered after the stop, on the same worker: the session is gone and its threads joined.
  EXPECT_EQ(call(app, "pause_native_capture", "{}"), "resolve null");
  EXPECT_FALSE(state->has_session());
  EXPECT_FALSE(state->running->load());
  // Nothing to stop is no fault, and a new capture may start.
  na::stop_capture_for_lost_pages(*state);
  // This start is asked for after the second stop, and the session must still be there on the next
  // line. A stop that overtook the start would take the new capture down with it.
  EXPECT_EQ(call(app, "start_native_capture", "{}"), "resolve null");
  EXPECT_TRUE(state->has_session());
  EXPECT_EQ(call(app, "stop_native_capture", "{}"), "resolve null");
}

namespace {
// A capture command as the page of `window` sends it.
std::string call_from(FakeAppHandle& app, const std::string& window, const std::string& name,
                      const std::string& body = "{}") {
  using vantrel_orvane_lib::dispatch::CommandCall;
  // The window label travels as the last argument and becomes the caller's identity, which the
  // ownership checks below depend on. The call is moved into the handler, so the lambda must not
  // use it afterwards.
  return vantrel_orvane_lib::testing::text(
      call([](CommandCall& c) { return vantrel_orvane_lib::invoke_handler(std::move(c)); }, app, name, body, window));
}
}  // namespace

TEST(CaptureCommands, OneWindowHoldsTheCaptureAndTheOthersCannotTouchIt) {
  FakeAppHandle app;
  auto input = FakeAudioInput::with_default_microphone();
  ASSERT_TRUE(app.states().manage<na::NativeAudioState>(input));
  auto* state = app.states().get<na::NativeAudioState>();

  ASSERT_EQ(call_from(app, "ambient-widget", "start_native_capture"), "resolve null");
  EXPECT_EQ(state->holder(), "ambient-widget");
  // Baseline for the stream counter. Later checks compare with it instead of a fixed number, so
  // they hold however many streams the first start played.
  const auto opened = input->streams_played();

  EXPECT_EQ(call_from(app, "main", "start_native_capture"),
            R"(reject "La capture native est déjà utilisée par une autre fenêtre.")");
  // The fallback of the refused page stops, pauses and resumes "its" capture: nothing happens.
  for (const char* name : {"pause_native_capture", "stop_native_capture", "resume_native_capture"})
    EXPECT_EQ(call_from(app, "main", name), "resolve null") << name;
  EXPECT_TRUE(state->has_session());
  EXPECT_FALSE(state->paused->load());
  EXPECT_EQ(input->streams_played(), opened) << "the running capture was not reopened";

  // The holder restarts its own capture; a reload of another page changes nothing, its own
  // reload frees the capture for everyone.
  EXPECT_EQ(call_from(app, "ambient-widget", "start_native_capture"), "resolve null");
  // One more stream than the baseline: a start from the holder replaces its capture instead of
  // being refused or ignored.
  EXPECT_EQ(input->streams_played(), opened + 1);
  na::stop_capture_of_reloaded_page(*state, "main");
  // The pause comes from the holder and must take effect, which shows that the reload of "main"
  // left both the session and its ownership in place.
  EXPECT_EQ(call_from(app, "ambient-widget", "pause_native_capture"), "resolve null");
  EXPECT_TRUE(state->has_session());
  EXPECT_TRUE(state->paused->load());
  na::stop_capture_of_reloaded_page(*state, "ambient-widget");
  // The same request was refused while the widget held the capture. It resolves now only because
  // the holder's reload gave it up first.
  EXPECT_EQ(call_from(app, "main", "start_native_capture"), "resolve null");
  EXPECT_EQ(state->holder(), "main");
  EXPECT_EQ(call_from(app, "main", "stop_native_capture"), "resolve null");
  EXPECT_FALSE(state->has_session());
  // An empty label means that no window holds the capture, so a stop has to clear the holder
  // together with the session.
  EXPECT_EQ(state->holder(), "");
}
