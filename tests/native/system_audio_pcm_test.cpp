#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "system_audio/pcm.hpp"

namespace sa = vantrel_orvane_lib::system_audio;
using vantrel_orvane_lib::platform::SoundFormat;
using vantrel_orvane_lib::platform::SoundSampleKind;

namespace {

template <class T>
std::vector<std::byte> bytes_of(const std::vector<T>& values) {
  std::vector<std::byte> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// A planar float stereo buffer: all of the left channel, then all of the right.
std::vector<std::byte> planar(std::size_t frames, float left, float right) {
  std::vector<float> v(frames, left);
  v.insert(v.end(), frames, right);
  return bytes_of(v);
}

}  // namespace

TEST(SystemAudioPcm, FragmentsWithoutAFormatFollowTheReadingsRules) {
  // Both channels 0.5: the planar reading is as loud as the interleaved one and is taken.
  auto same = sa::decode_fragment(planar(1024, 0.5F, 0.5F), std::nullopt);
  ASSERT_EQ(same.size(), 1024u);
  EXPECT_FLOAT_EQ(same.front(), 0.5F);
  EXPECT_FLOAT_EQ(same.back(), 0.5F);

  // 0.8 / 0: the interleaved misreading (0.8 then 0) is louder than the planar 0.4, so it wins.
  auto unequal = sa::decode_fragment(planar(1024, 0.8F, 0.0F), std::nullopt);
  ASSERT_EQ(unequal.size(), 1024u);
  EXPECT_FLOAT_EQ(unequal.front(), 0.8F);
  EXPECT_FLOAT_EQ(unequal.back(), 0.0F);

  // Silence stays silence; 16-bit integers announced as nothing are found by the retry.
  auto zeros = sa::decode_fragment(std::vector<std::byte>(4096), std::nullopt);
  EXPECT_EQ(sa::peak(zeros), 0.0F);
  EXPECT_FALSE(zeros.empty());
  auto integers = sa::decode_with_fallback(
      sa::decode_to_mono(bytes_of(std::vector<std::int16_t>(64, 1000)), SoundSampleKind::F32, 2),
      bytes_of(std::vector<std::int16_t>(64, 1000)), 2);
  ASSERT_EQ(integers.size(), 32u);
  EXPECT_NEAR(integers[0], 1000.0 / 32768, 1e-6);
}

TEST(SystemAudioPcm, ADeclaredFormatIsReadAsDeclared) {
  // Quiet float audio must not be re-read as integers (it would come out as loud noise).
  std::vector<float> quiet;
  for (int i = 0; i < 960; ++i) quiet.push_back(i % 2 ? 0.0005F : -0.0005F);
  auto kept = sa::decode_fragment(bytes_of(quiet), SoundFormat{SoundSampleKind::F32, 1, true, 48000});
  EXPECT_FLOAT_EQ(sa::peak(kept), 0.0005F);

  // Declared planar 0.8 / 0 is the mean of the planes throughout.
  auto planes = sa::decode_fragment(planar(512, 0.8F, 0.0F), SoundFormat{SoundSampleKind::F32, 2, false, 48000});
  ASSERT_EQ(planes.size(), 512u);
  for (float s : planes) ASSERT_FLOAT_EQ(s, 0.4F);

  // Interleaved 16-bit stereo of 9 bytes: two whole frames, the odd byte left out.
  std::vector<std::int16_t> frames = {1000, 3000, -2000, 0};
  auto b = bytes_of(frames);
  b.push_back(std::byte{0x7f});
  auto mono = sa::decode_fragment(b, SoundFormat{SoundSampleKind::I16, 2, true, 44100});
  ASSERT_EQ(mono.size(), 2u);
  EXPECT_FLOAT_EQ(mono[0], 2000.0F / 32768);
  EXPECT_FLOAT_EQ(mono[1], -1000.0F / 32768);

  auto i32 = sa::decode_fragment(bytes_of(std::vector<std::int32_t>{1 << 30}),
                                 SoundFormat{SoundSampleKind::I32, 1, true, 48000});
  ASSERT_EQ(i32.size(), 1u);
  EXPECT_FLOAT_EQ(i32[0], 0.5F);
}

TEST(SystemAudioPcm, OddSizesAndRates) {
  struct Case {
    std::size_t bytes;
    SoundFormat format;
    std::size_t samples;
  };
  for (const auto& [size, format, samples] : std::initializer_list<Case>{
           {0, {SoundSampleKind::F32, 2, true, 48000}, 0},
           {3, {SoundSampleKind::F32, 1, true, 48000}, 0},
           {7, {SoundSampleKind::F32, 2, true, 48000}, 0},  // less than one frame
           {1, {SoundSampleKind::I16, 1, true, 48000}, 0},
           {12, {SoundSampleKind::F32, 0, true, 48000}, 3},  // no channels counts as one
           {6, {SoundSampleKind::F32, 2, false, 48000}, 0},  // planes shorter than a sample
           {40, {SoundSampleKind::F32, 3, false, 48000}, 3},
       }) {
    EXPECT_EQ(sa::decode_fragment(std::vector<std::byte>(size), format).size(), samples)
        << size << " bytes, " << format.channels << " channels";
  }
  EXPECT_EQ(sa::block_rate(44100.4), 44100u);
  EXPECT_EQ(sa::block_rate(44100.5), 44101u);
  EXPECT_EQ(sa::block_rate(0.5), 48000u);
  EXPECT_EQ(sa::block_rate(std::numeric_limits<double>::infinity()), 48000u);
  EXPECT_EQ(sa::block_rate(std::nan("")), 48000u);
  EXPECT_EQ(sa::block_rate(1e12), 4294967295u);
  EXPECT_EQ(sa::peak(std::vector<float>{std::nanf(""), -0.3F, 0.2F}), 0.3F);
}
