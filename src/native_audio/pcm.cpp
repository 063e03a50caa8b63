/*
 * Converts float samples into 16 kHz audio, a level between 0 and 1, WAV bytes and base64 text.
 * Only Resampler keeps state, its read position, so one instance must see the blocks of one source
 * in order. The WAV encoder writes kOutputRate into its header without converting, so its input
 * must already be at that rate.
 */
#include "native_audio/pcm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel_orvane_lib::native_audio {

// The ratio is the number of input samples per output sample: 48000 Hz gives 3, 8000 Hz gives 0.5.
// It must be above 0, or the loop in process would not advance.
Resampler::Resampler(std::uint32_t source_rate) : ratio_(static_cast<double>(source_rate) / kOutputRate) {}

std::size_t Resampler::process(std::span<const float> x, std::vector<float>& out) {
  if (x.empty()) return 0;
  // At equal rates the samples are copied and the position stays as it was.
  if (std::abs(ratio_ - 1.0) < std::numeric_limits<double>::epsilon()) {
    out.insert(out.end(), x.begin(), x.end());
    return x.size();
  }
  const auto n = x.size();
  const auto last = n - 1;
  const auto before = out.size();
  double g = position_;
  const auto end = static_cast<double>(n);
  while (g < end) {
    const auto i = static_cast<std::size_t>(g);
    const auto f = static_cast<float>(g - static_cast<double>(i));
    const float a = x[std::min(i, last)];
    // The next block is not known yet, so at the end of this one the last sample serves as its own
    // neighbour.
    const float b = x[std::min(i + 1, last)];
    out.push_back((1.0f - f) * a + f * b);
    g += ratio_;
  }
  // Keeps the overshoot, relative to the next block. At ratio 3, a block of 4 is read at 0 and 3,
  // g ends at 6, and the next block starts at 2.
  position_ = g - end;
  return out.size() - before;
}

float block_level(std::span<const float> samples, float gain) {
  if (samples.empty()) return 0.0f;
  float peak = 0.0f;
  double sum = 0.0;
  for (float s : samples) {
    peak = std::max(peak, std::abs(s));
    sum += static_cast<double>(s) * s;
  }
  const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
  // The cap comes before the root, which lifts quiet sounds: a constant 0.25 with gain 1 gives
  // 0.5.
  return std::sqrt(std::min(1.0f, gain * (0.45f * peak + 0.55f * rms)));
}

std::int16_t to_pcm16(float sample) {
  // clamp lets NaN through, and converting it to an integer is undefined.
  if (std::isnan(sample)) return 0;
  const float c = std::clamp(sample, -1.0f, 1.0f);
  // The two factors reach both ends of the range exactly: -1 gives -32768 and 1 gives 32767.
  const float scaled = c < 0.0f ? c * 32768.0f : c * 32767.0f;
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

namespace {
// Shifts fix the byte order as little-endian on any processor.
void put_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// The array has five elements because a four-letter literal carries a null, which is not copied.
void put_tag(std::uint8_t* p, const char (&tag)[5]) { std::copy(tag, tag + 4, p); }
}  // namespace

std::vector<std::uint8_t> encode_wav_16k_mono(std::span<const float> samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> wav(44 + static_cast<std::size_t>(data_bytes));
  std::uint8_t* p = wav.data();
  put_tag(p, "RIFF");
  // This size leaves out the first 8 bytes of the file: 16000 samples make 32000 data bytes, a
  // value of 32036 here and 32044 bytes in all.
  put_u32(p + 4, 36 + data_bytes);
  put_tag(p + 8, "WAVE");
  put_tag(p + 12, "fmt ");
  put_u32(p + 16, 16);
  put_u16(p + 20, 1);
  put_u16(p + 22, 1);
  put_u32(p + 24, kOutputRate);
  put_u32(p + 28, kOutputRate * 2);
  put_u16(p + 32, 2);
  put_u16(p + 34, 16);
  put_tag(p + 36, "data");
  put_u32(p + 40, data_bytes);
  p += 44;
  for (float s : samples) {
    put_u16(p, static_cast<std::uint16_t>(to_pcm16(s)));
    p += 2;
  }
  return wav;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each group of three bytes begun, so 4 bytes take 8 characters.
  out.resize((bytes.size() + 2) / 3 * 4);
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  // One byte left gives two characters and "==", two give three and "=". The single byte "M"
  // becomes "TQ==".
  if (const auto rest = bytes.size() - i; rest > 0) {
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
  return out;
}

}  // namespace vantrel_orvane_lib::native_audio
