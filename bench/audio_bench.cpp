// The capture pipeline's costs (bench/audio.sh runs it):
//   orvane_audio_bench emit-mic     one second of 48 kHz microphone audio through the emitter,
//                                   between callgrind's toggles; prints the payload bytes
//   orvane_audio_bench emit-mixed   the same mixed with one second of 48 kHz system sound
//   orvane_audio_bench latency S    S seconds of a 48 kHz microphone in real time (fake input,
//                                   10 ms blocks) through the real threads; prints the delay
//                                   from the block that completes a chunk to its event, and
//                                   the blocks lost
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "native_audio/emitter.hpp"
#include "native_audio/native_audio.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_audio_input.hpp"

namespace na = vantrel_orvane_lib::native_audio;
using vantrel_orvane_lib::fake::FakeAppHandle;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kBlock = 480;  // 10 ms at 48 kHz
constexpr int kBlocksPerSecond = 100;

std::vector<float> tone_block(int index, double freq) {
  std::vector<float> block(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i)
    block[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * freq * static_cast<double>(index * kBlock + i) / 48000));
  return block;
}

// Counts what the emitter sends without keeping it.
class CountingApp : public FakeAppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    if (event == "native-audio-chunk") {
      payload_bytes += payload_json.size();
      chunks += 1;
    }
  }
  // The bytes sent for one second of 16 kHz audio, from the chunks emitted so far.
  std::size_t per_second() const { return chunks == 0 ? 0 : payload_bytes * 16000 / (chunks * 4096); }
  std::size_t payload_bytes = 0;
  std::size_t chunks = 0;
};

// Notes when each chunk event leaves the emitter.
class TimingApp : public FakeAppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    if (event == "native-audio-chunk") {
      std::lock_guard lock(mutex);
      chunk_times.push_back(Clock::now());
    }
    if (event == "native-audio-dropped") dropped_reports += 1;
    (void)payload_json;
  }
  std::mutex mutex;
  std::vector<Clock::time_point> chunk_times;
  int dropped_reports = 0;
};

int emit_mic() {
  std::vector<std::vector<float>> blocks;
  for (int i = 0; i < kBlocksPerSecond; ++i) blocks.push_back(tone_block(i, 440));
  CountingApp app;
  na::MicEmitter emitter(app, 48000);
  CALLGRIND_TOGGLE_COLLECT;
  for (const auto& b : blocks) emitter.on_block(b, false);
  CALLGRIND_TOGGLE_COLLECT;
  std::printf("%zu\n", app.per_second());
  return 0;
}

int emit_mixed() {
  CountingApp app;
  const auto t0 = Clock::now();
  na::MixedEmitter emitter(app, 48000, t0);
  auto [mic_tx, mic_rx] = na::MicChannel::make();
  auto [sys_tx, sys_rx] = na::LoopbackChannel::make();
  std::vector<std::vector<float>> mic, sys;
  for (int i = 0; i < kBlocksPerSecond; ++i) {
    mic.push_back(tone_block(i, 440));
    sys.push_back(tone_block(i, 660));
  }
  CALLGRIND_TOGGLE_COLLECT;
  for (int i = 0; i < kBlocksPerSecond; ++i) {
    mic_tx.try_send(std::move(mic[i]));
    sys_tx.try_send(na::SystemAudioBlock{std::move(sys[i]), 48000});
    emitter.round(mic_rx, sys_rx, false, t0 + std::chrono::milliseconds(10 * (i + 1)));
  }
  CALLGRIND_TOGGLE_COLLECT;
  std::printf("%zu\n", app.per_second());
  return 0;
}

int latency(int seconds) {
  auto input = vantrel_orvane_lib::fake::FakeAudioInput::with_default_microphone();
  na::NativeAudioState state(input);
  TimingApp app;
  if (!na::start_native_capture(app, state, std::nullopt, false)) return 1;
  auto stream = input->wait_for_stream();
  if (!stream) return 1;
  const int blocks = seconds * kBlocksPerSecond;
  std::vector<Clock::time_point> sent(static_cast<std::size_t>(blocks));
  const auto start = Clock::now();
  for (int i = 0; i < blocks; ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
    auto block = tone_block(i, 440);
    sent[static_cast<std::size_t>(i)] = Clock::now();
    stream->deliver_f32(block);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<double> delays_us;
  {
    std::lock_guard lock(app.mutex);
    // chunk k (from 1) is complete with the block that brings the 16 kHz total to 4,096 k
    for (std::size_t k = 1; k <= app.chunk_times.size(); ++k) {
      const auto block = static_cast<std::size_t>(std::ceil(4096.0 * static_cast<double>(k) / 160.0)) - 1;
      if (block >= sent.size()) break;
      delays_us.push_back(std::chrono::duration<double, std::micro>(app.chunk_times[k - 1] - sent[block]).count());
    }
  }
  const auto chunks = delays_us.size();
  (void)na::stop_capture(state);
  std::sort(delays_us.begin(), delays_us.end());
  const auto at = [&](double q) {
    return delays_us.empty() ? 0.0 : delays_us[static_cast<std::size_t>(q * static_cast<double>(delays_us.size() - 1))];
  };
  std::printf("chunks %zu (expected %d)  delay median %.0f us  p99 %.0f us  max %.0f us  lost-block reports %d\n",
              chunks, seconds * 16000 / 4096, at(0.5), at(0.99), at(1.0), app.dropped_reports);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "emit-mic";
  if (std::strcmp(scenario, "emit-mic") == 0) return emit_mic();
  if (std::strcmp(scenario, "emit-mixed") == 0) return emit_mixed();
  if (std::strcmp(scenario, "latency") == 0) return latency(argc > 2 ? std::atoi(argv[2]) : 60);
  std::fprintf(stderr, "unknown scenario %s\n", scenario);
  return 2;
}
