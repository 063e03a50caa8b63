// The steps between the end of the main loop and the end of the process.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "native_audio/native_audio.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_audio_input.hpp"
#include "platform/fake/fake_clipboard.hpp"
#include "shell/exit_steps.hpp"
#include "startup/lib.hpp"

namespace vantrel_orvane_lib {
namespace {

using namespace std::chrono_literals;
using shell::ExitSteps;
using Outcome = ExitSteps::Outcome;

// Holds a step until the test lets it go.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void wait() {
    std::unique_lock lock(mutex);
    // The predicate makes the order of the two calls irrelevant: after an early release, open is
    // already true and the wait returns at once. A spurious wakeup finds it false and sleeps
    // again.
    opened.wait(lock, [&] { return open; });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

TEST(ExitSteps, EachStepRunsInOrderWithinItsOwnBound) {
  fake::FakeAppHandle app;
  // Shared: the step left behind still holds it after the test has gone on.
  auto gate = std::make_shared<Gate>();
  std::vector<std::string> ran;
  std::mutex ran_mutex;
  // The lock is needed because a step that overruns is still on its own thread while later steps
  // note their names.
  const auto note = [&](const char* name) {
    std::lock_guard lock(ran_mutex);
    ran.push_back(name);
  };
  ExitSteps steps;
  steps.add("first", 1s, [&](shell::AppHandle&, auto) { note("first"); });
  steps.add("throws", 1s, [&](shell::AppHandle&, auto) {
    note("throws");
    throw std::runtime_error("boom");
  });
  // The gate is captured by value, so this copy of the pointer keeps the mutex and the condition
  // alive until the abandoned step has woken up. The reference to note is used before the wait.
  steps.add("hangs", 50ms, [&note, gate](shell::AppHandle&, auto) {
    note("hangs");
    gate->wait();
  });
  steps.add("last", 1s, [&](shell::AppHandle&, auto) { note("last"); });

  const auto reports = steps.run(app);
  // This must come after run has returned: an earlier release could let the step finish within its
  // 50 ms and be reported Done instead of Overran.
  gate->release();

  // Neither the exception nor the overrun ends the sequence: the last step still runs and is
  // reported Done.
  const std::vector<ExitSteps::Report> expected{
      {"first", Outcome::Done}, {"throws", Outcome::Failed}, {"hangs", Outcome::Overran}, {"last", Outcome::Done}};
  EXPECT_EQ(reports, expected);
  std::lock_guard lock(ran_mutex);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "throws", "hangs", "last"}));
}

TEST(ExitSteps, TheClipboardGoesToARunningManager) {
  struct Case {
    const char* name;
    bool pasted;
    bool manager;
    bool hand_over_fails;
    std::optional<std::string> kept;
  };
  // Only the first row leaves a copy with the manager: the program has put text on the clipboard,
  // a manager is running and it does not refuse. Each other row breaks one of these conditions.
  const Case cases[] = {
      {"owner with a manager", true, true, false, "Bonjour"},
      {"no manager", true, false, false, std::nullopt},
      {"not the owner", false, true, false, std::nullopt},
      {"manager refuses", true, true, true, std::nullopt},
  };
  for (const auto& c : cases) {
    fake::FakeAppHandle app;
    auto clipboard = std::make_shared<fake::FakeClipboard>();
    if (c.pasted) {
      ASSERT_TRUE(clipboard->set_text("Bonjour"));
    }
    clipboard->set_manager_running(c.manager);
    if (c.hand_over_fails) clipboard->fail(fake::FakeClipboard::Op::HandOver, "refus");
    ExitSteps steps;
    register_exit_steps(steps, clipboard);
    const auto reports = steps.run(app);
    // The reports are the same in all four cases, even when the manager refuses, so the cases
    // differ only in what manager_copy returns below.
    EXPECT_EQ(reports, (std::vector<ExitSteps::Report>{{"capture audio", Outcome::Done},
                                                       {"son du système", Outcome::Done},
                                                       {"connexion Hub", Outcome::Done},
                                                       {"presse-papiers", Outcome::Done}}))
        << c.name;
    const auto copy = clipboard->manager_copy();
    EXPECT_EQ(copy ? copy->text() : std::nullopt, c.kept) << c.name;
  }
}

TEST(ExitSteps, ARunningCaptureIsStoppedThroughItsWorker) {
  for (const bool capturing : {false, true}) {
    SCOPED_TRACE(capturing ? "capturing" : "idle");
    fake::FakeAppHandle app;
    auto input = fake::FakeAudioInput::with_default_microphone();
    // register_exit_steps receives only the steps and the clipboard, so the audio state is placed
    // in app, which run passes to each step.
    ASSERT_TRUE(app.states().manage<native_audio::NativeAudioState>(input));
    auto* audio = app.states().get<native_audio::NativeAudioState>();
    if (capturing) {
      ASSERT_TRUE(native_audio::start_native_capture(app, *audio, std::nullopt, false));
      // Makes sure that the stop meets an open stream and not a capture that is still starting.
      ASSERT_TRUE(input->wait_for_stream());
    }
    ExitSteps steps;
    register_exit_steps(steps, std::make_shared<fake::FakeClipboard>());
    EXPECT_EQ(steps.run(app).front(), (ExitSteps::Report{"capture audio", Outcome::Done}));
    EXPECT_FALSE(audio->has_session());
    EXPECT_FALSE(audio->running->load());
    EXPECT_EQ(input->streams_alive(), 0u);
  }
}

TEST(ExitSteps, ACaptureStopHeldUpPastTheBoundIsLeftBehind) {
  fake::FakeAppHandle app;
  auto input = std::make_shared<fake::FakeAudioInput>();
  fake::FakeDevice slow("mic", "Micro lent");
  slow.open_delay = 1500ms;  // the worker is busy opening it
  input->set_devices({slow});
  input->set_default_device("mic");
  native_audio::NativeAudioState audio(input);
  // Posted to the worker so that this thread is free to ask for the stop while the 1500 ms opening
  // is under way.
  audio.post([&] { (void)native_audio::start_native_capture(app, audio, std::nullopt, false); });
  // A wait of 0 ms only samples the state: a stream that was already open would no longer hold the
  // stop up.
  ASSERT_FALSE(input->wait_for_stream(1, 0ms));

  const auto asked = ExitSteps::Clock::now();
  // The deadline is a point in time, not a duration. At 200 ms the opening still has over a second
  // to go, so the stop cannot be confirmed and the call returns false. The 1 s limit below leaves
  // room for a slow machine yet stays under the 1500 ms of the microphone.
  EXPECT_FALSE(native_audio::stop_capture_before_exit(audio, asked + 200ms));
  EXPECT_LT(ExitSteps::Clock::now() - asked, 1s);  // the bound, not the microphone, decides
  // The stop still comes, behind the start.
  ASSERT_TRUE(input->wait_for_stream());
  // Each loop polls for at most 250 times 20 ms, or 5 s, and leaves as soon as its condition
  // clears. The posted start refers to app and audio, which are locals of this test.
  for (int i = 0; i < 250 && audio.has_session(); ++i) std::this_thread::sleep_for(20ms);
  for (int i = 0; i < 250 && input->streams_alive() > 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(input->streams_alive(), 0u);
}

}  // namespace
}  // namespace vantrel_orvane_lib
