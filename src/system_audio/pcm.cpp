/*
 * Turns raw sample bytes into mono floats. A fragment with a declared format goes straight to the
 * interleaved or the planar reader; without one, candidate readings are made and compared by their
 * peak. Both readers take samples through decode_sample, which does no bounds check, so they work
 * out how many whole samples fit first. The functions keep no state between calls.
 */
#include "system_audio/pcm.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel_orvane_lib::system_audio {

namespace {
constexpr float kSilent = 0.001F;
constexpr float kAudible = 0.02F;

// Copies the bytes out because the offset may not be aligned for T. The caller ensures that offset
// + sizeof(T) stays within the span.
template <class T>
T read_le(std::span<const std::byte> bytes, std::size_t offset) {
  std::array<std::byte, sizeof(T)> raw{};
  std::memcpy(raw.data(), bytes.data() + offset, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
  return std::bit_cast<T>(raw);
}
}  // namespace

const char* kind_name(SampleKind kind) {
  switch (kind) {
    case SampleKind::F32: return "F32";
    case SampleKind::I16: return "I16";
    case SampleKind::I32: return "I32";
  }
  return "F32";
}

std::size_t sample_size(SampleKind kind) { return kind == SampleKind::I16 ? 2 : 4; }

float peak(std::span<const float> samples) {
  float out = 0;
  for (float s : samples)
    if (!std::isnan(s)) out = std::max(out, std::fabs(s));
  return out;
}

std::uint32_t block_rate(double rate) {
  // Tested before rounding, so 0.6 gives 48000 and not 1.
  if (!std::isfinite(rate) || rate < 1) return 48000;
  const double rounded = std::round(rate);
  // Clamped before the cast, since converting a double outside the integer's range is undefined
  // behaviour.
  if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(rounded);
}

float decode_sample(std::span<const std::byte> bytes, std::size_t offset, SampleKind kind) {
  switch (kind) {
    case SampleKind::F32: return read_le<float>(bytes, offset);
    // Scales by 1/32768: -32768 becomes -1.0, 16384 becomes 0.5, and 32767 stays just under 1.
    case SampleKind::I16: return static_cast<float>(read_le<std::int16_t>(bytes, offset)) * 0x1p-15F;
    case SampleKind::I32:
      return static_cast<float>(static_cast<double>(read_le<std::int32_t>(bytes, offset)) * 0x1p-31);
  }
  return 0;
}

// For example, 11 bytes of 16-bit stereo hold 5 samples and so 2 frames; the fifth sample and the
// odd byte are dropped. A channel count of 0 is read like 1, each sample being its own frame.
std::vector<float> decode_to_mono(std::span<const std::byte> bytes, SampleKind kind, std::uint32_t channels) {
  const std::size_t size = sample_size(kind);
  if (bytes.size() < size) return {};
  const std::size_t n = bytes.size() / size;
  std::vector<float> out;
  if (channels > 1) {
    const std::size_t frames = n / channels;
    out.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      float sum = 0;
      for (std::size_t c = 0; c < channels; ++c) sum += decode_sample(bytes, (i * channels + c) * size, kind);
      out.push_back(sum / static_cast<float>(channels));
    }
  } else {
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(decode_sample(bytes, i * size, kind));
  }
  return out;
}

std::vector<std::span<const std::byte>> split_planes(std::span<const std::byte> bytes, std::uint32_t channels,
                                                     std::size_t stride) {
  std::vector<std::span<const std::byte>> planes;
  for (std::size_t i = 0; i < channels && (i + 1) * stride <= bytes.size(); ++i)
    planes.push_back(bytes.subspan(i * stride, stride));
  return planes;
}

std::vector<float> decode_planar(std::span<const std::byte> bytes, SampleKind kind, std::uint32_t channels) {
  const std::size_t size = sample_size(kind);
  if (channels == 0) return {};
  // Sixteen bytes of 32-bit stereo give two planes of 8 bytes, and output frame 0 is the mean of
  // samples 0 and 2. When a plane is shorter than one sample, frames stays 0 and the result is
  // empty.
  const auto planes = split_planes(bytes, channels, bytes.size() / channels);
  std::size_t frames = 0;
  for (const auto& plane : planes) frames = std::max(frames, plane.size() / size);
  if (frames == 0) return {};
  std::vector<float> out(frames, 0.0F);
  std::size_t added = 0;
  for (const auto& plane : planes) {
    if (plane.size() < size) continue;
    ++added;
    for (std::size_t j = 0; j < frames && (j + 1) * size <= plane.size(); ++j)
      out[j] += decode_sample(plane, j * size, kind);
  }
  if (added > 1) {
    const float scale = 1.0F / static_cast<float>(added);
    for (float& s : out) s *= scale;
  }
  return out;
}

std::vector<float> decode_with_fallback(std::vector<float> first, std::span<const std::byte> bytes,
                                        std::uint32_t channels) {
  // The peak skips not-a-number, so a reading made up of nothing else counts as silent and is
  // tried again.
  if (!first.empty() && peak(first) >= kSilent) return first;
  // The first audible reading wins: a 16-bit one with a peak of 0.3 is returned without trying 32
  // bits. If neither is audible, the first reading goes back, even when silent or empty.
  for (SampleKind kind : {SampleKind::I16, SampleKind::I32}) {
    auto retry = decode_to_mono(bytes, kind, channels);
    if (!retry.empty() && peak(retry) > kAudible) return retry;
  }
  return first;
}

std::vector<float> decode_fragment(std::span<const std::byte> bytes,
                                   const std::optional<platform::SoundFormat>& format) {
  if (format) {
    const std::uint32_t channels = std::max<std::uint32_t>(format->channels, 1);
    // With one channel both layouts are the same bytes, so the interleaved reader serves for
    // either.
    if (format->interleaved || channels < 2) return decode_to_mono(bytes, format->kind, channels);
    return decode_planar(bytes, format->kind, channels);
  }
  // No description: planar stereo float, unless the interleaved reading is the louder one or the
  // bytes are plainly integers.
  constexpr std::uint32_t kChannels = 2;
  auto first = decode_to_mono(bytes, SampleKind::F32, kChannels);
  // Under 8 bytes a plane cannot hold one float, so there is no planar reading to compare; 4 bytes
  // may still be one 16-bit stereo frame, which the fallback can find.
  if (bytes.size() / kChannels >= sample_size(SampleKind::F32)) {
    auto planar = decode_planar(bytes, SampleKind::F32, kChannels);
    if (peak(planar) >= peak(first)) return planar;
  }
  return decode_with_fallback(std::move(first), bytes, kChannels);
}

}  // namespace vantrel_orvane_lib::system_audio
