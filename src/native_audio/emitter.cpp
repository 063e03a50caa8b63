/*
 * Turns captured blocks into level events and base64 WAV chunks. audio_emitter_loop drives either
 * a MicEmitter, which waits on the microphone channel, or a MixedEmitter, which polls both
 * channels and adds their samples. Both resample first, then pass the result to a ChunkBuffer,
 * which emits full chunks and keeps the remainder. After the loop, finish flushes that remainder
 * unless the capture is paused.
 */
#include "native_audio/emitter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "native_audio/audio_log.hpp"
#include "native_audio/texts.hpp"

namespace vantrel_orvane_lib::native_audio {

namespace {
constexpr std::size_t kInitialCapacity = 8192;
constexpr auto kMicWait = std::chrono::milliseconds(200);
constexpr auto kIdleSleep = std::chrono::milliseconds(5);
constexpr float kMicGain = 16.0f;
constexpr float kSystemGain = 30.0f;
constexpr float kRise = 0.75f;
constexpr float kFall = 0.32f;
constexpr auto kSilentAfter = std::chrono::milliseconds(80);
constexpr float kDecay = 0.88f;
constexpr auto kDecayStep = std::chrono::milliseconds(16);
constexpr float kLeakGate = 0.06f;
constexpr float kLeakHeadroom = 1.4f;
constexpr float kLeakMax = 1.7f;
constexpr float kLeakRelax = 0.995f;
constexpr std::size_t kPadAfter = 4096;
constexpr std::size_t kPadAtMost = 8192;
constexpr auto kLoopbackWatchdog = std::chrono::seconds(3);
constexpr std::uint64_t kFirstDropReport = 8;

void append_float(std::string& out, float v) {
  // JSON has no NaN or infinity, so those are written as 0.
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, ec == std::errc() ? end : buf);
}

// Rises faster than it falls: from 0, a level of 1 gives 0.75, and a level of 0 after that gives
// 0.51.
void smooth(float& env, float level) { env += (level - env) * (level >= env ? kRise : kFall); }
}  // namespace

void emit_audio_chunk(shell::AppHandle& app, std::span<const float> samples) {
  const auto wav = encode_wav_16k_mono(samples);
  std::string payload;
  // Base64 writes 4 characters for every 3 bytes, rounded up; the other 16 are the JSON around it,
  // 14 before and 2 after.
  payload.reserve((wav.size() + 2) / 3 * 4 + 16);
  payload += R"({"wavBase64":")";
  payload += base64_encode(wav);
  payload += R"("})";
  app.emit("native-audio-chunk", std::move(payload));
}

void emit_audio_level(shell::AppHandle& app, const LevelRecord& level) {
  std::string payload = R"({"level":)";
  append_float(payload, level.level);
  payload += R"(,"micLevel":)";
  append_float(payload, level.mic_level);
  payload += R"(,"sysLevel":)";
  append_float(payload, level.sys_level);
  payload += '}';
  // A level every 10 ms: a busy main loop would otherwise queue them ahead of everything else.
  app.emit_latest("native-audio-level", std::move(payload));
}

void report_dropped_blocks(shell::AppHandle& app, const std::atomic<std::uint64_t>& dropped, std::uint64_t& threshold) {
  const std::uint64_t count = dropped.load();
  if (count < threshold) return;
  // A count of 10 against a threshold of 8 is reported and moves the threshold to 20; the cap
  // keeps the doubling from overflowing.
  threshold = count > UINT64_MAX / 2 ? UINT64_MAX : count * 2;
  log_line(LogLevel::warn, texts::log_blocks_lost(count));
  nlohmann::ordered_json payload;
  payload["dropped"] = count;
  payload["message"] = texts::blocks_lost(count);
  app.emit("native-audio-dropped", payload.dump());
}

ChunkBuffer::ChunkBuffer() { out_.reserve(kInitialCapacity); }

void ChunkBuffer::append(std::span<const float> samples, shell::AppHandle& app) {
  out_.insert(out_.end(), samples.begin(), samples.end());
  std::size_t taken = 0;
  // Full chunks are emitted first and erased together afterwards, so the remainder moves once:
  // 10,000 samples give two chunks and leave 1,808.
  for (; out_.size() - taken >= kChunkSamples; taken += kChunkSamples)
    emit_audio_chunk(app, std::span(out_).subspan(taken, kChunkSamples));
  out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void ChunkBuffer::flush(shell::AppHandle& app) {
  if (!out_.empty()) emit_audio_chunk(app, out_);
  out_.clear();
}

MicEmitter::MicEmitter(shell::AppHandle& app, std::uint32_t mic_rate) : app_(app), resampler_(mic_rate) {
  scratch_.reserve(kInitialCapacity);
}

void MicEmitter::on_block(const MicBlock& block, bool paused) {
  if (paused) return;
  scratch_.clear();
  // A block too short to yield an output sample sends no level either.
  if (resampler_.process(block, scratch_) == 0) return;
  const float level = block_level(scratch_, kMicGain);
  emit_audio_level(app_, {level, level, 0.0f});
  out_.append(scratch_, app_);
}

void MicEmitter::finish(bool paused) {
  if (!paused) out_.flush(app_);
}

// Both sources count as heard at started_at, so decay and padding hold off for the first 80 ms.
MixedEmitter::MixedEmitter(shell::AppHandle& app, std::uint32_t mic_rate, Clock::time_point started_at)
    : app_(app),
      mic_resampler_(mic_rate),
      last_mic_at_(started_at),
      last_sys_at_(started_at),
      decay_at_(started_at),
      started_at_(started_at) {
  scratch_.reserve(kInitialCapacity);
  mic_pending_.reserve(kInitialCapacity);
  sys_pending_.reserve(kInitialCapacity);
  mixed_.reserve(kInitialCapacity);
}

bool MixedEmitter::round(MicChannel::Receiver& mic, LoopbackChannel::Receiver& loopback, bool paused,
                         Clock::time_point now) {
  bool got = false;
  MicBlock block;
  // Both channels are drained during a pause too, so they do not fill up meanwhile.
  while (mic.try_recv(block) == RecvStatus::received) {
    scratch_.clear();
    mic_resampler_.process(block, scratch_);
    smooth(mic_env_, block_level(scratch_, kMicGain));
    mic_pending_.insert(mic_pending_.end(), scratch_.begin(), scratch_.end());
    last_mic_at_ = now;
    got = true;
  }
  SystemAudioBlock sys;
  while (loopback.try_recv(sys) == RecvStatus::received) {
    // The first block's rate sets the ratio for the whole capture; a rate of 0 counts as 1 to keep
    // the ratio above zero.
    if (!system_resampler_)
      system_resampler_.emplace(static_cast<double>(std::max<std::uint32_t>(1, sys.sample_rate)) / kOutputRate);
    scratch_.clear();
    system_resampler_->process(sys.samples, scratch_);
    smooth(sys_env_, std::max(block_level(sys.samples, kSystemGain), block_level(scratch_, kSystemGain)));
    sys_pending_.insert(sys_pending_.end(), scratch_.begin(), scratch_.end());
    last_sys_at_ = now;
    got = true;
    loopback_seen_ = true;
  }

  if (now - decay_at_ >= kDecayStep) {
    // Without blocks smooth is not called and the level would freeze, so after 80 ms of silence it
    // loses 12% per step.
    if (now - last_sys_at_ > kSilentAfter) sys_env_ *= kDecay;
    if (now - last_mic_at_ > kSilentAfter) mic_env_ *= kDecay;
    decay_at_ = now;
  }

  // Any block at all, even a silent one, prevents this warning, and warned_ limits it to one.
  if (!warned_ && now - started_at_ >= kLoopbackWatchdog && !loopback_seen_) {
    log_line(LogLevel::warn, texts::kLogNoLoopbackBlock);
    emit_message_event(app_, "native-audio-warning", texts::kSystemSoundMissing);
    warned_ = true;
  }

  // How much of the computer's sound the microphone hears; it only tempers the shown level.
  if (sys_env_ > kLeakGate) {
    // Learns only while the microphone is not clearly louder than the computer's sound, so that
    // speech does not raise the ratio. With sys_env_ 0.4 and mic_env_ 0.2, a ratio of 0.75 moves
    // to 0.725; the leak is then 0.29, above 0.2, and the shown microphone level is 0.
    if (kLeakHeadroom * sys_env_ > mic_env_)
      leak_ratio_ = 0.9f * leak_ratio_ + 0.1f * std::clamp(mic_env_ / sys_env_, 0.0f, kLeakMax);
  } else {
    leak_ratio_ *= kLeakRelax;
  }
  const float leak = sys_env_ * leak_ratio_;
  const float mic_comp = std::sqrt(std::max(0.0f, mic_env_ * mic_env_ - leak * leak));
  const LevelRecord level{std::max(mic_comp, sys_env_), mic_comp, sys_env_};
  if (got && !paused) emit_audio_level(app_, level);

  // Mixing needs samples from both sides, so a silent source would hold the other back for good.
  // Zeros stand in for it: 10,000 waiting samples get 8,192 zeros, and 1,808 stay for a later
  // round.
  if (mic_pending_.size() >= kPadAfter && sys_pending_.empty() && now - last_sys_at_ > kSilentAfter) {
    sys_pending_.assign(std::min(mic_pending_.size(), kPadAtMost), 0.0f);
  } else if (sys_pending_.size() >= kPadAfter && mic_pending_.empty() && now - last_mic_at_ > kSilentAfter) {
    mic_pending_.assign(std::min(sys_pending_.size(), kPadAtMost), 0.0f);
  }

  // Only the length both queues have is mixed, which keeps them aligned; the longer one keeps its
  // rest.
  const std::size_t k = std::min(mic_pending_.size(), sys_pending_.size());
  if (k > 0) {
    if (!paused) {
      emit_audio_level(app_, level);
      mixed_.resize(k);
      for (std::size_t i = 0; i < k; ++i) mixed_[i] = std::clamp(mic_pending_[i] + sys_pending_[i], -1.0f, 1.0f);
      out_.append(mixed_, app_);
    }
    // Also done during a pause, so the paired sound is dropped rather than emitted on resume.
    mic_pending_.erase(mic_pending_.begin(), mic_pending_.begin() + static_cast<std::ptrdiff_t>(k));
    sys_pending_.erase(sys_pending_.begin(), sys_pending_.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return got;
}

void MixedEmitter::finish(bool paused) {
  if (!paused) out_.flush(app_);
}

void audio_emitter_loop(EmitterArgs args) {
  std::uint64_t threshold = kFirstDropReport;
  if (!args.loopback) {
    MicEmitter emitter(args.app, args.mic_rate);
    MicBlock block;
    while (args.running->load()) {
      report_dropped_blocks(args.app, *args.dropped, threshold);
      // The time limit brings the loop back to check running and the lost blocks even when no
      // sound arrives.
      const auto status = args.mic.recv_timeout(block, kMicWait);
      if (status == RecvStatus::disconnected) break;
      if (status == RecvStatus::received) emitter.on_block(block, args.paused->load());
    }
    emitter.finish(args.paused->load());
    return;
  }
  MixedEmitter emitter(args.app, args.mic_rate, MixedEmitter::Clock::now());
  while (args.running->load()) {
    report_dropped_blocks(args.app, *args.dropped, threshold);
    // round never waits, so the sleep after an empty one keeps this loop from spinning. A closed
    // channel does not end it; only running does.
    if (!emitter.round(args.mic, *args.loopback, args.paused->load(), MixedEmitter::Clock::now()))
      std::this_thread::sleep_for(kIdleSleep);
  }
  emitter.finish(args.paused->load());
}

}  // namespace vantrel_orvane_lib::native_audio
