#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/system_sound.hpp"

// Turning one fragment of the computer's sound into mono float samples.
namespace vantrel_orvane_lib::system_audio {

using SampleKind = platform::SoundSampleKind;

// "F32", "I16", "I32"
const char* kind_name(SampleKind kind);
std::size_t sample_size(SampleKind kind);

// The largest absolute value, not-a-number ignored; 0 when empty.
float peak(std::span<const float> samples);

// The server's rate as a block's: rounded (halves away from zero) and clamped to 32 bits when at
// least 1 and finite, else 48000.
std::uint32_t block_rate(double rate);

// One sample at `offset` (inside `bytes`), little-endian, scaled to -1..1 for the integer kinds.
float decode_sample(std::span<const std::byte> bytes, std::size_t offset, SampleKind kind);

// The interleaved reading: whole frames only, each the mean of its channels.
std::vector<float> decode_to_mono(std::span<const std::byte> bytes, SampleKind kind, std::uint32_t channels);

// The planar reading: one plane of length / channels bytes per channel, the planes averaged.
std::vector<float> decode_planar(std::span<const std::byte> bytes, SampleKind kind, std::uint32_t channels);

// Plane i is bytes [i·stride, (i+1)·stride); bytes past channels·stride are left out.
std::vector<std::span<const std::byte>> split_planes(std::span<const std::byte> bytes, std::uint32_t channels,
                                                     std::size_t stride);

// For bytes of unknown format: a silent first reading is tried again as 16- then 32-bit
// integers, taken when clearly audible (peak above 0.02).
std::vector<float> decode_with_fallback(std::vector<float> first, std::span<const std::byte> bytes,
                                        std::uint32_t channels);

// One fragment into mono samples. A declared format is read as declared; without one, the
// bytes are taken as planar stereo float and the readings compared.
std::vector<float> decode_fragment(std::span<const std::byte> bytes,
                                   const std::optional<platform::SoundFormat>& format);

}  // namespace vantrel_orvane_lib::system_audio
