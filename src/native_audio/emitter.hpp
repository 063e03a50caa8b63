#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "native_audio/native_audio.hpp"
#include "native_audio/pcm.hpp"

// The thread "native-audio-emit": resamples, mixes, meters and cuts the capture into 16 kHz
// WAV chunks of 4,096 samples, emitted as events.
namespace vantrel_orvane_lib::native_audio {

inline constexpr std::size_t kChunkSamples = 4096;

struct EmitterArgs {
  shell::AppHandle& app;
  MicChannel::Receiver mic;
  std::optional<LoopbackChannel::Receiver> loopback;
  Flag running;
  Flag paused;
  Counter dropped;
  std::uint32_t mic_rate;
};

void audio_emitter_loop(EmitterArgs args);

struct LevelRecord {
  float level = 0, mic_level = 0, sys_level = 0;
};

void emit_audio_chunk(shell::AppHandle& app, std::span<const float> samples);
void emit_audio_level(shell::AppHandle& app, const LevelRecord& level);

// Reports lost microphone blocks at 8, then each time the total has doubled since the last
// report. `threshold` starts at 8.
void report_dropped_blocks(shell::AppHandle& app, const std::atomic<std::uint64_t>& dropped, std::uint64_t& threshold);

// Samples waiting to fill a chunk; emits every full chunk, and the rest at the end.
class ChunkBuffer {
 public:
  ChunkBuffer();
  void append(std::span<const float> samples, shell::AppHandle& app);
  void flush(shell::AppHandle& app);  // one last, shorter chunk
  std::vector<float>& pending() { return out_; }

 private:
  std::vector<float> out_;
};

// Microphone alone: one call per microphone block.
class MicEmitter {
 public:
  MicEmitter(shell::AppHandle& app, std::uint32_t mic_rate);
  void on_block(const MicBlock& block, bool paused);
  void finish(bool paused);

 private:
  shell::AppHandle& app_;
  Resampler resampler_;
  std::vector<float> scratch_;
  ChunkBuffer out_;
};

// Microphone mixed with the computer's sound: one call per round, with the round's instant.
class MixedEmitter {
 public:
  using Clock = std::chrono::steady_clock;
  MixedEmitter(shell::AppHandle& app, std::uint32_t mic_rate, Clock::time_point started_at);

  // Returns whether any block arrived in this round.
  bool round(MicChannel::Receiver& mic, LoopbackChannel::Receiver& loopback, bool paused, Clock::time_point now);
  void finish(bool paused);

  float mic_env() const { return mic_env_; }
  float sys_env() const { return sys_env_; }
  float leak_ratio() const { return leak_ratio_; }

 private:
  shell::AppHandle& app_;
  Resampler mic_resampler_;
  std::optional<Resampler> system_resampler_;
  std::vector<float> scratch_;
  std::vector<float> mic_pending_, sys_pending_, mixed_;
  ChunkBuffer out_;
  float mic_env_ = 0, sys_env_ = 0, leak_ratio_ = 0.75f;
  Clock::time_point last_mic_at_, last_sys_at_, decay_at_, started_at_;
  bool loopback_seen_ = false, warned_ = false;
};

}  // namespace vantrel_orvane_lib::native_audio
