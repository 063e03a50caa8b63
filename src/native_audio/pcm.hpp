#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The pure signal steps of the capture pipeline: resampling to 16 kHz, levels, WAV, base64.
namespace vantrel_orvane_lib::native_audio {

inline constexpr std::uint32_t kOutputRate = 16'000;

// Linear interpolation from a source rate to 16 kHz, block by block. The fractional read
// position carries into the next block; between two blocks the last sample is held.
class Resampler {
 public:
  explicit Resampler(std::uint32_t source_rate);
  explicit Resampler(double ratio) : ratio_(ratio) {}

  // Appends the resampled block to `out`; returns how many samples were appended.
  std::size_t process(std::span<const float> block, std::vector<float>& out);
  double ratio() const { return ratio_; }
  double position() const { return position_; }

 private:
  double ratio_;
  double position_ = 0.0;
};

// sqrt(min(1, gain * (0.45 * peak + 0.55 * rms))); 0 for an empty block.
float block_level(std::span<const float> samples, float gain);

// One complete WAV file: 44-byte header, 16 kHz, mono, signed 16-bit little-endian.
std::vector<std::uint8_t> encode_wav_16k_mono(std::span<const float> samples);

// Standard alphabet with "=" padding, no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The 16-bit value a float sample is stored as: clamped, scaled by 32,768 below zero and
// 32,767 above, truncated toward zero.
std::int16_t to_pcm16(float sample);

}  // namespace vantrel_orvane_lib::native_audio
