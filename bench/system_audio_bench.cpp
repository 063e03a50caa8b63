// The cost of reading the computer's sound (bench/system-audio-decode.sh runs it under callgrind):
//   orvane_system_audio_bench decode KIND LAYOUT   one second of 48 kHz stereo in 10 ms fragments
//                                                  of the declared KIND (F32, I16, I32) and LAYOUT
//                                                  (interleaved, planar) through decode_fragment,
//                                                  between callgrind's toggles; prints the mono
//                                                  samples produced
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "system_audio/pcm.hpp"

namespace sa = vantrel_orvane_lib::system_audio;
namespace platform = vantrel_orvane_lib::platform;

namespace {

// Builds a hundred tone fragments in the requested sample kind and layout before measuring starts,
// then decodes them between two callgrind toggles, so the counts cover the decoding loop and not
// the tone generation. The arguments become a sample kind and a planar flag, which shape both the
// generated bytes and the format handed to the decoder.
constexpr std::size_t kFrames = 480;  // 10 ms at 48 kHz
constexpr int kFragments = 100;

template <typename T>
void put(std::vector<std::byte>& out, T value) {
  const auto at = out.size();
  out.resize(at + sizeof(T));
  // The copy lands at the old end of the buffer; memcpy needs no alignment there and keeps the
  // machine's byte order.
  std::memcpy(out.data() + at, &value, sizeof(T));
}

void put_sample(std::vector<std::byte>& out, platform::SoundSampleKind kind, double value) {
  switch (kind) {
    case platform::SoundSampleKind::F32: put(out, static_cast<float>(value)); break;
    // Samples must stay within -1 to 1 or the integer casts overflow. The tone peaks at 0.3, so
    // here 0.3 * 32767 = 9830.1 is cut to 9830.
    case platform::SoundSampleKind::I16: put(out, static_cast<std::int16_t>(value * 32767)); break;
    case platform::SoundSampleKind::I32: put(out, static_cast<std::int32_t>(value * 2147483647.0)); break;
  }
}

// A 440 Hz tone on the left, 660 Hz on the right.
std::vector<std::byte> fragment(int index, platform::SoundSampleKind kind, bool planar) {
  std::vector<std::byte> out;
  const auto value = [&](std::size_t frame, int channel) {
    // Time runs on across fragments, so the tone has no jump at their edges: frame 0 of fragment 1
    // is sample 480, at 0.01 s.
    const double t = static_cast<double>(static_cast<std::size_t>(index) * kFrames + frame) / 48000;
    return 0.3 * std::sin(2 * M_PI * (channel == 0 ? 440 : 660) * t);
  };
  if (planar) {
    // Planar puts the whole left channel first; for F32 the right one starts at byte 480 * 4 =
    // 1920.
    for (int channel = 0; channel < 2; ++channel)
      for (std::size_t f = 0; f < kFrames; ++f) put_sample(out, kind, value(f, channel));
  } else {
    for (std::size_t f = 0; f < kFrames; ++f)
      for (int channel = 0; channel < 2; ++channel) put_sample(out, kind, value(f, channel));
  }
  return out;
}

std::optional<platform::SoundSampleKind> kind_of(const char* name) {
  if (std::strcmp(name, "F32") == 0) return platform::SoundSampleKind::F32;
  if (std::strcmp(name, "I16") == 0) return platform::SoundSampleKind::I16;
  if (std::strcmp(name, "I32") == 0) return platform::SoundSampleKind::I32;
  return std::nullopt;
}

int decode(platform::SoundSampleKind kind, bool planar) {
  std::vector<std::vector<std::byte>> fragments;
  fragments.reserve(kFragments);
  for (int i = 0; i < kFragments; ++i) fragments.push_back(fragment(i, kind, planar));
  const platform::SoundFormat format{kind, 2, !planar, 48000};
  std::size_t samples = 0;
  // The toggle flips collection rather than switching it on, so callgrind has to start with
  // collection off; otherwise the setup is counted and the decoding is not.
  CALLGRIND_TOGGLE_COLLECT;
  for (const auto& bytes : fragments) samples += sa::decode_fragment(bytes, format).size();
  CALLGRIND_TOGGLE_COLLECT;
  std::printf("%zu\n", samples);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "decode") != 0) {
    std::fprintf(stderr, "usage: orvane_system_audio_bench decode F32|I16|I32 interleaved|planar\n");
    return 2;
  }
  const auto kind = kind_of(argv[2]);
  const bool planar = std::strcmp(argv[3], "planar") == 0;
  // A false planar flag can mean interleaved or an unknown word, so the second comparison tells
  // them apart.
  if (!kind || (!planar && std::strcmp(argv[3], "interleaved") != 0)) {
    std::fprintf(stderr, "unknown kind or layout\n");
    return 2;
  }
  return decode(*kind, planar);
}
