/*
 * Drives the microphone capture from start to stop with a fake audio input and a fake application.
 * A test scripts the devices or the options, starts a capture, delivers sample blocks to the
 * stream that was opened, and then reads the events emitted: levels, chunks, warnings and errors.
 * Capture work runs on other threads, so a test waits for an event before counting, and stops the
 * capture before checking the tail or the threads left. The fixture also collects the log lines
 * through a tap.
 */
#include <gtest/gtest.h>

#include <future>

#include "audio_test_util.hpp"
#include "native_audio/audio_log.hpp"
#include "native_audio/native_audio.hpp"
#include "platform/fake/fake_audio_input.hpp"

namespace na = vantrel_orvane_lib::native_audio;
namespace platform = vantrel_orvane_lib::platform;
using platform::SampleFormat;
using vantrel_orvane_lib::Error;
using vantrel_orvane_lib::Result;
using vantrel_orvane_lib::fake::FakeAppHandle;
using vantrel_orvane_lib::fake::FakeAudioInput;
using vantrel_orvane_lib::fake::FakeDevice;
using namespace std::chrono_literals;

namespace {

// Turns a result into a comparable value: nothing for success, the text for a failure.
std::optional<std::string> error_of(const Result<void>& r) {
  if (r) return std::nullopt;
  return r.error().text;
}

// Owns the fakes, the capture state and the collected log lines. The state is created on the first
// start(), so a test that needs its own options or devices sets them before that.
class CaptureTest : public ::testing::Test {
 protected:
  CaptureTest() {
    na::set_log_tap([this](na::LogLevel level, std::string_view line) {
      // Lines can come from the capture's threads as well as from the test's, so access to the
      // list is guarded.
      std::lock_guard lock(log_mutex);
      logs.emplace_back(level, std::string(line));
    });
  }
  ~CaptureTest() override {
    // The state goes first, while the tap and the list it writes to still exist. Left to the
    // members' own order, logs and log_mutex would be destroyed before the state, and a line
    // logged during its shutdown would reach a dead list.
    state.reset();
    na::set_log_tap({});
  }

  void make_state(na::CaptureOptions options = {}) {
    // The new state is built before the old one is released, so calling this again also ends
    // whatever the old state was running.
    state = std::make_unique<na::NativeAudioState>(input, std::move(options));
  }
  // The error text, or nothing when the capture started.
  std::optional<std::string> start(std::optional<std::string> device = std::nullopt, bool system_audio = false) {
    if (!state) make_state();
    return error_of(na::start_native_capture(app, *state, device, system_audio));
  }
  std::vector<std::string> logged(na::LogLevel level) {
    // Works on a copy made under the lock, so the caller can inspect the lines without holding it.
    std::lock_guard lock(log_mutex);
    std::vector<std::string> out;
    for (const auto& [l, line] : logs)
      if (l == level) out.push_back(line);
    return out;
  }
  std::string message_of(const FakeAppHandle::Emitted& e) { return nlohmann::json::parse(e.payload_json)["message"]; }

  std::shared_ptr<FakeAudioInput> input = FakeAudioInput::with_default_microphone();
  FakeAppHandle app;
  std::unique_ptr<na::NativeAudioState> state;
  std::mutex log_mutex;
  std::vector<std::pair<na::LogLevel, std::string>> logs;
};

// Delivers whole blocks, so the count is rounded up: 12,288 samples become 26 blocks of 480, that
// is 12,480. A failed assertion here ends this helper only and not the test that called it.
void feed(FakeAudioInput::Stream stream, std::size_t samples, float value = 0.1f, std::size_t block = 480) {
  for (std::size_t done = 0; done < samples; done += block)
    ASSERT_TRUE(stream.deliver_f32(std::vector<float>(block, value)));
}

}  // namespace

TEST_F(CaptureTest, DeviceChoice) {
  struct Case {
    std::optional<std::string> requested;
    std::string chosen;
    bool warned;
  };
  // "hdmi" has no input channels, so asking for it counts as not found. The nameless device checks
  // that a missing name does not upset the search.
  input->set_devices({FakeDevice("hdmi", "HDMI Output", 0), FakeDevice("nameless", std::nullopt, 2),
                      FakeDevice("usb", "USB Audio CODEC", 2), FakeDevice("etude", "MICRO ÉTUDE Ünïcode", 1),
                      FakeDevice("builtin", "Micro intégré")});
  input->set_default_device("builtin");
  // The request is trimmed, Unicode spaces included, then compared without regard to case,
  // accented letters too; "micro étude" is only part of the name it finds. A request that is blank
  // after trimming means the default device and gives no warning, unlike one that matches nothing.
  const std::vector<Case> cases{{"  usb \t", "usb", false},        {"micro étude", "etude", false},
                                {"ünïcode", "etude", false},       {"hdmi", "builtin", true},
                                {"0a1b2c3d4e5f", "builtin", true}, {std::nullopt, "builtin", false},
                                {"   ", "builtin", false},         {"", "builtin", false},
                                {"\u00A0usb\u3000", "usb", false}, {"\u202F\u00A0", "builtin", false}};
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested.value_or("<none>"));
    logs.clear();
    ASSERT_EQ(start(c.requested), std::nullopt);
    // Streams are numbered over the whole test. Each start replaces the capture before it, so no
    // stop is needed between cases.
    auto stream = input->wait_for_stream(++n);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->device_id(), c.chosen);
    const auto warnings = logged(na::LogLevel::warn);
    if (c.warned) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], "périphérique « " + *c.requested + " » introuvable — bascule sur le micro par défaut");
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
  EXPECT_TRUE(na::stop_capture(*state));
}

// Without a list the requested device cannot be looked up. The capture still starts, on the
// default microphone and with one warning.
TEST_F(CaptureTest, UnreadableDeviceListFallsBackToTheDefault) {
  input->set_device_list_error("boom");
  ASSERT_EQ(start("usb"), std::nullopt);
  EXPECT_EQ(input->wait_for_stream()->device_id(), "builtin");
  EXPECT_EQ(logged(na::LogLevel::warn).size(), 1u);
}

TEST_F(CaptureTest, OpeningFailuresGiveTheirTextAndLeaveNothingRunning) {
  struct Case {
    std::string name;
    // Changes a working default device into the one that fails, so each case shows only what
    // differs.
    std::function<void(FakeDevice&)> script;
    std::optional<std::string> default_id;
    std::string error;
  };
  const std::vector<Case> cases{
      {"no default input", [](FakeDevice&) {}, std::nullopt,
       "Aucun microphone détecté. Branchez un micro ou autorisez Orvane dans les réglages Confidentialité du "
       "système."},
      {"format unreadable", [](FakeDevice& d) { d.format = Error{"kAudioUnitErr"}; }, "builtin",
       "Config micro indisponible (Micro intégré): kAudioUnitErr"},
      {"nameless device",
       [](FakeDevice& d) {
         // Without a name, the message falls back to "micro par défaut" in the place where the
         // name would stand.
         d.device.name.reset();
         d.format = Error{"x"};
       },
       "builtin", "Config micro indisponible (micro par défaut): x"},
      {"rate of zero",
       [](FakeDevice& d) {
         d.format = platform::InputFormat{0, 1, SampleFormat::F32};
       },
       "builtin", "Config micro indisponible (Micro intégré): fréquence d’échantillonnage nulle"},
      {"32-bit integers",
       [](FakeDevice& d) {
         d.format = platform::InputFormat{48000, 1, SampleFormat::I32};
       },
       "builtin", "Format micro non supporté (I32). Choisissez un autre périphérique."},
      {"64-bit floats",
       [](FakeDevice& d) {
         d.format = platform::InputFormat{48000, 1, SampleFormat::F64};
       },
       "builtin", "Format micro non supporté (F64). Choisissez un autre périphérique."},
      {"stream refused", [](FakeDevice& d) { d.build_error = "busy"; }, "builtin",
       "Ouverture du micro impossible: busy"},
      {"start refused", [](FakeDevice& d) { d.play_error = "denied"; }, "builtin",
       "Impossible de démarrer le micro (Micro intégré): denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice device("builtin", "Micro intégré");
    c.script(device);
    input->set_devices({device});
    input->set_default_device(c.default_id);
    EXPECT_EQ(start(), c.error);
    // The same three checks follow every failure, however far the opening got. They matter most
    // for the refused start, where a stream was already built and has to be released.
    EXPECT_FALSE(state->running->load());
    EXPECT_FALSE(state->has_session());
    EXPECT_EQ(input->streams_alive(), 0u);
  }
  // These failures are returned to the caller and are not emitted as events as well.
  EXPECT_TRUE(app.emitted().empty());
}

TEST_F(CaptureTest, AMicrophoneThatNeverOpensTimesOutAndALaterStartWorks) {
  FakeDevice slow("builtin", "Micro intégré");
  // The opening takes 600 ms against a limit of 100 ms, so the limit is reached well before the
  // device answers.
  slow.open_delay = 600ms;
  input->set_devices({slow});
  na::CaptureOptions options;
  options.open_timeout = 100ms;
  make_state(std::move(options));
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(start(),
            "Délai dépassé à l’ouverture du microphone. Vérifiez que le micro est branché et qu’aucun autre "
            "programme ne l’occupe, et que le serveur de son (PulseAudio ou PipeWire) est lancé.");
  EXPECT_GE(std::chrono::steady_clock::now() - began, 600ms);  // the thread was joined, not left behind
  EXPECT_FALSE(state->running->load());
  EXPECT_EQ(input->streams_alive(), 0u);

  input->set_devices({FakeDevice("builtin", "Micro intégré")});
  EXPECT_EQ(start(), std::nullopt);
  // The late opening counts as the first stream, so the one from the later start is number 2.
  EXPECT_TRUE(input->wait_for_stream(2));
}

TEST_F(CaptureTest, FormatsReachTheEmitterAtSixteenKilohertz) {
  // One second of a 0.1 full-scale signal, block by block, each taken before the next comes.
  struct Case {
    platform::InputFormat format;
    std::function<bool(FakeAudioInput::Stream&)> deliver_block;
  };
  // Each block lasts 10 ms: 480 samples at 48,000 Hz, 441 stereo frames or 882 values at 44,100
  // Hz, 160 samples at 16,000 Hz. The level is the same throughout: 0.1 x 32,768 is about 3,277,
  // and the unsigned format adds its midpoint, 32,768 + 3,277 = 36,045.
  const std::vector<Case> cases{
      {{48000, 1, SampleFormat::F32}, [](auto& s) { return s.deliver_f32(std::vector<float>(480, 0.1f)); }},
      {{44100, 2, SampleFormat::I16}, [](auto& s) { return s.deliver_i16(std::vector<std::int16_t>(882, 3277)); }},
      {{16000, 1, SampleFormat::U16}, [](auto& s) { return s.deliver_u16(std::vector<std::uint16_t>(160, 36045)); }},
  };
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::sample_format_name(c.format.format));
    FakeAppHandle local;
    FakeDevice device("builtin", "Micro intégré", c.format.channels, c.format);
    input->set_devices({device});
    make_state();
    ASSERT_TRUE(na::start_native_capture(local, *state, std::nullopt, false));
    auto stream = input->wait_for_stream(++n);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->config().sample_rate, static_cast<std::uint32_t>(c.format.sample_rate));
    EXPECT_EQ(stream->config().format, c.format.format);
    for (std::size_t block = 1; block <= 100; ++block) {
      ASSERT_TRUE(c.deliver_block(*stream));
      // There is one level event per block, so waiting for event number "block" means that this
      // block has been processed.
      ASSERT_TRUE(local.wait_for("native-audio-level", block, 5000));
    }
    // The stop emits the last, short chunk, so sizes are read after it. It also ends the use of
    // the local application before that goes out of scope.
    ASSERT_TRUE(na::stop_capture(*state));
    const auto sizes = audio_test::chunk_sizes(local);
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], 4096u);
    // Three full chunks make 12,288 samples, which leaves about 3,712 for the tail. Converting the
    // rate may shift the total by one sample.
    EXPECT_NEAR(static_cast<double>(3 * 4096 + sizes[3]), 16000.0, 1.0);
    const auto first = audio_test::chunk_samples(local.emitted("native-audio-chunk")[0].payload_json);
    EXPECT_NEAR(first[100], 3276, 2);  // 0.1 full scale, whatever the format
    EXPECT_EQ(local.emitted("native-audio-level").size(), 100u);
  }
}

TEST_F(CaptureTest, PauseSilencesAndAStopWhilePausedEmitsNoTail) {
  ASSERT_EQ(start(), std::nullopt);
  auto stream = input->wait_for_stream();
  feed(*stream, 4800);  // 1,600 samples at 16 kHz: no full chunk yet
  ASSERT_TRUE(app.wait_for("native-audio-level", 10, 5000));
  na::pause_native_capture(*state);
  EXPECT_TRUE(state->paused->load());
  // A full second of sound, enough for several chunks if the pause let it through.
  feed(*stream, 48000);
  // Nothing can be waited for when no event is expected, so the test leaves time for a wrong one
  // to appear.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(app.emitted("native-audio-level").size(), 10u);
  EXPECT_TRUE(app.emitted("native-audio-chunk").empty());
  EXPECT_TRUE(na::stop_capture(*state));
  // The 1,600 samples gathered before the pause are dropped, not emitted as a tail.
  EXPECT_TRUE(app.emitted("native-audio-chunk").empty());
  // The stop clears the pause as well, so it does not carry over to the next capture.
  EXPECT_FALSE(state->paused->load());
  EXPECT_FALSE(stream->alive());
}

TEST_F(CaptureTest, ResumeThenStopEmitsTheTail) {
  ASSERT_EQ(start(), std::nullopt);
  auto stream = input->wait_for_stream();
  na::pause_native_capture(*state);
  na::resume_native_capture(*state);
  feed(*stream, 4800);
  ASSERT_TRUE(app.wait_for("native-audio-level", 10, 5000));
  EXPECT_TRUE(na::stop_capture(*state));
  // 4,800 samples at 48 kHz give 1,600 at 16 kHz, fewer than the 4,096 of a full chunk, so only
  // the stop sends them out.
  EXPECT_EQ(audio_test::chunk_sizes(app), (std::vector<std::size_t>{1600}));
}

TEST_F(CaptureTest, TwoStartsInARowEndTheFirstCaptureBeforeTheSecondOpens) {
  ASSERT_EQ(start(), std::nullopt);
  auto first = input->wait_for_stream(1);
  feed(*first, 4800);
  ASSERT_TRUE(app.wait_for("native-audio-level", 10, 5000));
  ASSERT_EQ(start(), std::nullopt);
  // Checked as soon as the second start returns, without waiting: the first stream must already be
  // closed by then.
  EXPECT_FALSE(first->alive());
  EXPECT_EQ(input->streams_alive(), 1u);
  EXPECT_EQ(audio_test::chunk_sizes(app), (std::vector<std::size_t>{1600}));  // the first capture's tail
  // A closed stream takes no more blocks, so late sound from the first device cannot reach the
  // second capture.
  EXPECT_FALSE(first->deliver_f32(std::vector<float>(480, 0.1f)));
  EXPECT_TRUE(na::stop_capture(*state));
  EXPECT_EQ(input->streams_alive(), 0u);
  // The names are cut to 15 characters, the most that Linux keeps for a thread:
  // "native-audio-stream" becomes "native-audio-st".
  EXPECT_EQ(audio_test::threads_left({"native-audio-st", "native-audio-em"}), 0u);
}

// The three commands must be harmless without a session, since a page may send them at any time.
TEST_F(CaptureTest, StopWithNothingRunningSucceedsQuietly) {
  make_state();
  EXPECT_TRUE(na::stop_capture(*state));
  na::pause_native_capture(*state);
  na::resume_native_capture(*state);
  EXPECT_TRUE(app.emitted().empty());
}

TEST_F(CaptureTest, AStreamErrorIsReportedOnceAndTheCaptureRunsOnUntilStopped) {
  ASSERT_EQ(start(), std::nullopt);
  auto stream = input->wait_for_stream();
  stream->fail("device unplugged");
  stream->fail("device unplugged");
  stream->fail("still unplugged");
  // Read without waiting, so the report has to be made before fail() returns.
  const auto errors = app.emitted("native-audio-error");
  // One event for three failures, even though the last has another text. The log, checked below,
  // keeps all three.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(message_of(errors[0]),
            "Le microphone s’est interrompu (device unplugged). Vérifiez qu’aucune autre application ne le "
            "monopolise, puis réessayez.");
  EXPECT_EQ(logged(na::LogLevel::error).size(), 3u);
  // An error does not close the session by itself; the capture lasts until someone stops it.
  EXPECT_TRUE(state->has_session());
  EXPECT_TRUE(state->running->load());
  EXPECT_TRUE(na::stop_capture(*state));
  EXPECT_EQ(app.emitted("native-audio-error").size(), 1u);
  EXPECT_EQ(audio_test::threads_left({"native-audio-st", "native-audio-em"}), 0u);
}

TEST_F(CaptureTest, SystemSoundNotAvailableWarnsAndTheMicrophoneGoesOn) {
  // The state has no system_audio option here. The start still succeeds, and the warning is
  // already there when it returns.
  ASSERT_EQ(start(std::nullopt, true), std::nullopt);
  const auto warnings = app.emitted("native-audio-warning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(message_of(warnings[0]),
            "Impossible de capter le son de l’ordinateur. Vérifiez que le serveur de son (PulseAudio ou PipeWire) "
            "fonctionne et qu’une sortie son est active, puis relancez l’écoute.");
  auto stream = input->wait_for_stream();
  // 12,288 samples at 48 kHz come to 4,096 at 16 kHz, just the size of one chunk.
  feed(*stream, 4096 * 3);
  EXPECT_TRUE(app.wait_for("native-audio-chunk", 1, 5000));
  EXPECT_TRUE(na::stop_capture(*state));
}

TEST_F(CaptureTest, SystemSoundIsMixedWhenItsThreadStarts) {
  na::CaptureOptions options;
  std::promise<void> sent;
  // Stands in for the recording of the computer's sound: it receives the sender and the running
  // flag, and hands back the thread. The thread has to end once the flag falls, or the stop could
  // not join it.
  options.system_audio = [&sent](na::SystemAudioStart start) -> Result<std::thread> {
    return std::thread([s = std::make_shared<na::SystemAudioStart>(std::move(start)), &sent] {
      // The block is already at 16,000 Hz and as long as one chunk, so it covers the whole of the
      // first chunk.
      ASSERT_EQ(s->sender.try_send(na::SystemAudioBlock{std::vector<float>(4096, 0.2f), 16000}), na::SendResult::sent);
      sent.set_value();
      while (s->running->load()) std::this_thread::sleep_for(5ms);
    });
  };
  make_state(std::move(options));
  ASSERT_EQ(start(std::nullopt, true), std::nullopt);
  // The computer's block must be queued before any microphone sound arrives; otherwise the first
  // chunk could be emitted without it.
  sent.get_future().wait();
  feed(*input->wait_for_stream(), 4096 * 3, 0.1f);
  ASSERT_TRUE(app.wait_for("native-audio-chunk", 1, 5000));
  EXPECT_TRUE(na::stop_capture(*state));
  EXPECT_TRUE(app.emitted("native-audio-warning").empty());
  // The two sources are added: 0.1 + 0.2 = 0.3, and 0.3 x 32,767 is about 9,830.
  EXPECT_NEAR(audio_test::chunk_samples(app.emitted("native-audio-chunk")[0].payload_json)[2000], 9830, 2);
  EXPECT_EQ(logged(na::LogLevel::info).back(), "loopback système lancé (async, le micro n’attend pas)");
}

TEST_F(CaptureTest, TheComputersSoundCountsAsRecordedFromItsStartUntilTheStopOrItsFailure) {
  auto fail_now = std::make_shared<std::atomic<bool>>(false);
  na::CaptureOptions options;
  options.system_audio = [fail_now](na::SystemAudioStart start) -> Result<std::thread> {
    return std::thread([s = std::make_shared<na::SystemAudioStart>(std::move(start)), fail_now] {
      while (s->running->load()) {
        // The exchange clears the flag as it reads it, so one store gives one report although the
        // loop goes on.
        if (fail_now->exchange(false)) s->report_unavailable("Connection terminated");
        std::this_thread::sleep_for(2ms);
      }
    });
  };
  make_state(std::move(options));
  ASSERT_EQ(start(std::nullopt, false), std::nullopt);
  EXPECT_FALSE(state->computer_sound->load()) << "the microphone alone";
  // Started over the microphone-only capture, so the flag has to follow the newest start.
  ASSERT_EQ(start(std::nullopt, true), std::nullopt);
  EXPECT_TRUE(state->computer_sound->load());
  ASSERT_TRUE(na::stop_capture(*state));
  EXPECT_FALSE(state->computer_sound->load());

  ASSERT_EQ(start(std::nullopt, true), std::nullopt);
  fail_now->store(true);
  ASSERT_TRUE(app.wait_for("native-audio-warning", 1, 5000));
  // The flag is read right after the warning is seen, so it must be cleared before the warning is
  // emitted.
  EXPECT_FALSE(state->computer_sound->load()) << "failed for good: nothing of the computer is recorded";
  ASSERT_TRUE(na::stop_capture(*state));

  // A recording that cannot start, or no recording built at all.
  na::CaptureOptions refusing;
  refusing.system_audio = [](na::SystemAudioStart) -> Result<std::thread> { return Error{"no thread"}; };
  // The null entry stands for default options, which hold no function for the computer's sound. In
  // both cases the start succeeds with the microphone alone.
  for (auto* chosen : {&refusing, static_cast<na::CaptureOptions*>(nullptr)}) {
    make_state(chosen ? std::move(*chosen) : na::CaptureOptions{});
    ASSERT_EQ(start(std::nullopt, true), std::nullopt);
    EXPECT_FALSE(state->computer_sound->load());
  }
}

TEST_F(CaptureTest, ThreadsThatCannotStart) {
  for (std::string refused : {"native-audio-stream", "native-audio-emit"}) {
    SCOPED_TRACE(refused);
    na::CaptureOptions options;
    options.spawn = [refused](const char* name, std::function<void()> body) {
      // Refuses only the named thread and leaves the other to the real function, so the case where
      // one thread starts and the other does not is covered as well.
      if (refused == name) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return na::spawn_named_thread(name, std::move(body));
    };
    make_state(std::move(options));
    const auto error = start();
    ASSERT_TRUE(error);
    // rfind with position 0 tests the start of the text; the rest is the system's own wording.
    EXPECT_EQ(error->rfind(refused == "native-audio-emit" ? "Thread émission audio: " : "Thread stream audio: ", 0),
              0u);
    EXPECT_FALSE(state->running->load());
    EXPECT_EQ(input->streams_alive(), 0u);
  }
}

TEST_F(CaptureTest, CommandsPostedRunInOrderOffTheCallersThread) {
  make_state();
  std::promise<std::vector<std::string>> done;
  // Shared between the two jobs, which each keep their own pointer to it.
  auto results = std::make_shared<std::vector<std::string>>();
  const auto caller = std::this_thread::get_id();
  state->post([&, results] {
    EXPECT_NE(std::this_thread::get_id(), caller);
    results->push_back(error_of(na::start_native_capture(app, *state, std::nullopt, false)).value_or("started"));
  });
  state->post([&, results] {
    // "running" shows that the first job had finished before this one began, so the commands do
    // not overlap.
    results->push_back(state->has_session() ? "running" : "idle");
    results->push_back(error_of(na::stop_capture(*state)).value_or("stopped"));
    // Set last, so the test wakes only when all three results are in.
    done.set_value(*results);
  });
  EXPECT_EQ(done.get_future().get(), (std::vector<std::string>{"started", "running", "stopped"}));
}

TEST_F(CaptureTest, AJobThatThrowsLeavesTheWorkerServingLaterCommands) {
  make_state();
  std::promise<bool> later;
  // The exception must be caught on the worker: if it left the thread's function, the whole
  // process would end.
  state->post([] { throw std::runtime_error("panne"); });
  state->post([&] { later.set_value(true); });
  auto answered = later.get_future();
  // The wait has a limit, so a worker that no longer serves its queue fails the test instead of
  // hanging it.
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(answered.get());
}

TEST_F(CaptureTest, DestroyingTheStateStopsTheCapture) {
  ASSERT_EQ(start(), std::nullopt);
  auto stream = input->wait_for_stream();
  // No stop comes first: destroying the state must itself end the capture, and the stream is
  // closed by the time reset() returns.
  state.reset();
  EXPECT_FALSE(stream->alive());
}
