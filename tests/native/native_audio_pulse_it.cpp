// The microphone capture against a private PulseAudio whose test microphone hears what
// paplay plays into a null sink (scripts/harness/pulse-test-mic.sh).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "audio_test_util.hpp"
#include "native_audio/native_audio.hpp"
#include "native_audio/pcm.hpp"
#include "support/test_pulse.hpp"

extern char** environ;

namespace na = vantrel_orvane_lib::native_audio;
namespace platform = vantrel_orvane_lib::platform;
namespace fs = std::filesystem;
using vantrel_orvane_lib::fake::FakeAppHandle;
using namespace std::chrono_literals;

namespace {

const fs::path kHarness = fs::path(__FILE__).parent_path() / "../../scripts/harness/pulse-test-mic.sh";

using vantrel_orvane_lib::testing::Child;
using vantrel_orvane_lib::testing::run_output;

// The 16-bit samples of a mono PCM WAV file, wherever its data chunk is.
std::vector<float> read_wav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const auto size = audio_test::u32_at(bytes, at + 4);
    if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "data") {
      std::vector<float> out(std::min<std::size_t>(size, bytes.size() - at - 8) / 2);
      for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[at + 8 + 2 * i] | (bytes[at + 9 + 2 * i] << 8)) / 32768.0f;
      return out;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// The best normalised correlation of `window` with `captured` over every lag.
double best_correlation(const std::vector<float>& captured, const std::vector<float>& window) {
  double best = 0;
  double wnorm = 0;
  for (float w : window) wnorm += double(w) * w;
  for (std::size_t lag = 0; lag + window.size() <= captured.size(); ++lag) {
    double dot = 0, cnorm = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
      dot += double(captured[lag + i]) * window[i];
      cnorm += double(captured[lag + i]) * captured[lag + i];
    }
    if (cnorm > 0) best = std::max(best, dot / std::sqrt(cnorm * wnorm));
  }
  return best;
}

class PulseCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vantrel_orvane_lib::testing::start_test_pulse(dir)) << "the test PulseAudio did not start";
    ASSERT_FALSE(run_output("bash '" + kHarness.string() + "' speech '" + dir.string() + "' && echo ok").empty());
  }
  void TearDown() override {
    state.reset();
    vantrel_orvane_lib::testing::stop_test_pulse(dir);
  }

  void start_state() { state = std::make_unique<na::NativeAudioState>(); }

  // Captures the speech, runs `pull_out` (the microphone goes away one way or another), and
  // checks that exactly one error came and that the stop leaves nothing running.
  void pull_out_mid_capture(const std::function<void()>& pull_out) {
    start_state();
    ASSERT_TRUE(na::start_native_capture(app, *state, std::nullopt, false));
    Child player({"paplay", "--latency-msec=20", "-d", "orvane_test_sink", (dir / "speech.wav").string()});
    ASSERT_TRUE(app.wait_for("native-audio-level", 5, 30000));
    pull_out();
    ASSERT_TRUE(app.wait_for("native-audio-error", 1, 30000));
    std::this_thread::sleep_for(500ms);
    const auto errors = app.emitted("native-audio-error");
    ASSERT_EQ(errors.size(), 1u);
    const std::string message = nlohmann::json::parse(errors[0].payload_json)["message"];
    EXPECT_EQ(message.rfind("Le microphone s’est interrompu (", 0), 0u) << message;
    EXPECT_TRUE(state->has_session());
    ASSERT_TRUE(na::stop_capture(*state));
    EXPECT_FALSE(state->has_session());
    EXPECT_EQ(audio_test::threads_left({"native-audio-st", "native-audio-em", "orvane-pulse"}), 0u);
  }

  fs::path dir;
  FakeAppHandle app;
  std::unique_ptr<na::NativeAudioState> state;
};

TEST_F(PulseCapture, ListsTheTestMicrophoneAndNoMonitor) {
  auto host = platform::system_audio_input()->connect();
  auto devices = host->input_devices();
  ASSERT_TRUE(devices) << devices.error().text;
  ASSERT_EQ(devices.value().size(), 1u);
  const auto& mic = devices.value()[0];
  EXPECT_EQ(mic.id, "orvane_test_mic");
  EXPECT_EQ(mic.name, "Micro de test Orvane");
  EXPECT_EQ(mic.input_channels, 2u);
  const auto chosen = host->default_input_device();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->id, "orvane_test_mic");
  auto format = host->default_input_format(*chosen);
  ASSERT_TRUE(format);
  EXPECT_EQ(format.value().sample_rate, 44100.0);
  EXPECT_EQ(format.value().channels, 2u);
  EXPECT_EQ(format.value().format, platform::SampleFormat::I16);
}

TEST_F(PulseCapture, CapturesThreeSecondsOfThePlayedSpeech) {
  start_state();
  // The capture starts first and the speech only once the microphone delivers: a null sink's
  // first block comes a second or two late, and what it missed meanwhile is lost.
  auto started = na::start_native_capture(app, *state, std::string("micro de TEST"), false);
  ASSERT_TRUE(started) << started.error().text;
  ASSERT_TRUE(app.wait_for("native-audio-level", 1, 30000));
  Child player({"paplay", "--latency-msec=20", "-d", "orvane_test_sink", (dir / "speech.wav").string()});
  ASSERT_TRUE(player.started());
  // Three seconds of audio: 11 full chunks and the tail of the twelfth.
  EXPECT_TRUE(app.wait_for("native-audio-chunk", 11, 30000));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(na::stop_capture(*state));

  const auto sizes = audio_test::chunk_sizes(app);
  ASSERT_GE(sizes.size(), 12u);
  EXPECT_LE(sizes.size(), 13u);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 4096u) << i;
  EXPECT_TRUE(app.emitted("native-audio-error").empty());
  EXPECT_FALSE(app.emitted("native-audio-level").empty());

  std::vector<float> captured;
  for (const auto& e : app.emitted("native-audio-chunk"))
    for (auto s : audio_test::chunk_samples(e.payload_json)) captured.push_back(s / 32768.0f);
  // The played file as the microphone's 44.1 kHz blocks would reach the chunks.
  const auto played = read_wav(dir / "speech44k.wav");
  na::Resampler resampler(44100u);
  std::vector<float> reference;
  for (std::size_t at = 0; at < played.size(); at += 441)
    resampler.process(std::span(played).subspan(at, std::min<std::size_t>(441, played.size() - at)), reference);
  ASSERT_GT(reference.size(), 32000u);
  // Three half-seconds of speech, each looked for somewhere in what the microphone heard. A
  // playback hiccup on a loaded machine spoils the one it falls in; a wrong rate, format or
  // channel mix spoils all three.
  double correlation = 0;
  for (std::size_t from : {4000u, 12000u, 20000u}) {
    const std::vector<float> window(reference.begin() + from, reference.begin() + from + 8000);
    correlation = std::max(correlation, best_correlation(captured, window));
  }
  EXPECT_GT(correlation, 0.9);
  std::printf("correlation with the played speech: %.3f\n", correlation);
}

TEST_F(PulseCapture, UnloadingTheMicrophoneGivesExactlyOneError) {
  pull_out_mid_capture([&] {
    std::ifstream module(dir / "mic-module");
    std::string index;
    module >> index;
    ASSERT_EQ(std::system(("pactl unload-module " + index).c_str()), 0);
  });
}

TEST_F(PulseCapture, TheSoundServerDyingGivesExactlyOneError) {
  pull_out_mid_capture([&] {
    std::ifstream pid_file(dir / "pid");
    pid_t server = 0;
    pid_file >> server;
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGKILL), 0);
  });
  // No server any more: the next start finds no microphone and leaves nothing behind.
  const auto again = na::start_native_capture(app, *state, std::nullopt, false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text.rfind("Aucun microphone détecté.", 0), 0u);
  EXPECT_FALSE(state->has_session());
}

}  // namespace
