/*
 * Tests the pure sample functions that stand between captured floats and what is sent on: WAV
 * encoding, base64, resampling to 16 kHz and the level meter. They need no app, thread or device.
 * Only the resampler keeps state from one call to the next, so its tests feed a signal in many
 * blocks and judge the joined output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "audio_test_util.hpp"
#include "native_audio/pcm.hpp"

namespace na = vantrel_orvane_lib::native_audio;

TEST(Wav, HeaderBytesAndSampleScaling) {
  // Out-of-range values are limited first. Positive samples scale by 32767 and negative ones by
  // 32768, both cut toward zero, so 0.5 gives 16383 and -0.5 gives -16384. NaN becomes silence.
  const std::vector<float> samples{1.5f, -1.5f, 0.0f, 0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN()};
  const auto wav = na::encode_wav_16k_mono(samples);
  // All numbers are little-endian. Six samples make 12 data bytes, and the first size is 36 + 12 =
  // 48. 0x3E80 is 16000 samples per second and 0x7D00 is 32000 bytes per second.
  const std::vector<std::uint8_t> header{
      'R', 'I', 'F', 'F', 48,  0,   0,   0,   'W',  'A',  'V', 'E', 'f', 'm',  't', ' ',  //
      16,  0,   0,   0,   1,   0,   1,   0,   0x80, 0x3E, 0,   0,   0,   0x7D, 0,   0,    //
      2,   0,   16,  0,   'd', 'a', 't', 'a', 12,   0,    0,   0};
  ASSERT_EQ(wav.size(), 44u + 12u);
  EXPECT_EQ(std::vector<std::uint8_t>(wav.begin(), wav.begin() + 44), header);
  std::vector<std::int16_t> pcm(6);
  std::memcpy(pcm.data(), wav.data() + 44, 12);
  EXPECT_EQ(pcm, (std::vector<std::int16_t>{32767, -32768, 0, 16383, -16384, 0}));
}

TEST(Wav, EmptyChunkIsAHeaderOnly) {
  const auto wav = na::encode_wav_16k_mono({});
  ASSERT_EQ(wav.size(), 44u);
  // The first size field leaves out the 8 bytes up to and including itself: 44 - 8 = 36.
  EXPECT_EQ(audio_test::u32_at(wav, 4), 36u);
  EXPECT_EQ(audio_test::u32_at(wav, 40), 0u);
}

TEST(Base64, Rfc4648Vectors) {
  // The lengths cover every remainder modulo 3, so no, one and two padding signs all occur. The
  // last row gives its length explicitly because it contains a zero byte.
  const std::vector<std::pair<std::string, std::string>> cases{{"", ""},
                                                               {"f", "Zg=="},
                                                               {"fo", "Zm8="},
                                                               {"foo", "Zm9v"},
                                                               {"foob", "Zm9vYg=="},
                                                               {"fooba", "Zm9vYmE="},
                                                               {"foobar", "Zm9vYmFy"},
                                                               {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [plain, encoded] : cases) {
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(na::base64_encode(bytes), encoded) << plain;
  }
}

TEST(Resampler, KeepsSixteenThousandSamplesPerSecondAcrossBlocks) {
  struct Case {
    std::uint32_t rate;
    std::size_t block;
  };
  // A block of 512 at 44.1 kHz is worth 185.76 output samples. Rounding each block down would lose
  // about 66 over the 87 blocks, so the fraction has to be carried across calls.
  for (const auto& c : {Case{48000, 480}, Case{44100, 441}, Case{44100, 512}, Case{16000, 160}, Case{8000, 100}}) {
    na::Resampler r(c.rate);
    std::vector<float> out;
    const std::vector<float> block(c.block, 0.25f);
    for (std::size_t done = 0; done < c.rate; done += c.block) r.process(block, out);
    // The loop feeds whole blocks and may run past one second: 87 * 512 = 44544 samples, about
    // 1.01 seconds. The expected count follows what was really fed.
    const double seconds =
        std::ceil(static_cast<double>(c.rate) / static_cast<double>(c.block)) * static_cast<double>(c.block) / c.rate;
    EXPECT_NEAR(static_cast<double>(out.size()), 16000.0 * seconds, 1.0) << c.rate << "/" << c.block;
  }
}

TEST(Resampler, FortyEightKilohertzBlockOf480Gives160) {
  na::Resampler r(48000u);
  std::vector<float> out;
  // The result is the number of samples added by this call, so an empty block answers 0 although
  // the output already holds 160.
  EXPECT_EQ(r.process(std::vector<float>(480, 0.1f), out), 160u);
  EXPECT_EQ(r.process({}, out), 0u);
}

TEST(Resampler, SixteenKilohertzPassesUnchanged) {
  na::Resampler r(16000u);
  const std::vector<float> in{0.1f, -0.2f, 0.3f};
  std::vector<float> out;
  r.process(in, out);
  EXPECT_EQ(out, in);
  EXPECT_EQ(r.position(), 0.0);
}

TEST(Resampler, FollowsAToneFromEitherCommonRate) {
  for (std::uint32_t rate : {44100u, 48000u}) {
    const auto in = audio_test::sine(440, rate, rate);  // one second
    na::Resampler r(rate);
    std::vector<float> out;
    for (std::size_t at = 0; at < in.size(); at += 441)
      r.process(std::span(in).subspan(at, std::min<std::size_t>(441, in.size() - at)), out);
    // The reference has no offset, so a delay shows up too: one sample at 16 kHz shifts a 440 Hz
    // tone by 0.17 radians, far more than the tolerance allows at full amplitude.
    const auto expected = audio_test::sine(440, 16000, out.size());
    double worst = 0;
    // Takes the worst sample instead of an average, so a single jump where two blocks meet is
    // enough to fail.
    for (std::size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(double(out[i]) - expected[i]));
    EXPECT_LT(worst, 0.01) << rate;
  }
}

TEST(Levels, BlockLevel) {
  EXPECT_EQ(na::block_level({}, 16), 0.0f);
  EXPECT_EQ(na::block_level(std::vector<float>(100, 0.0f), 16), 0.0f);
  // At gain 16 a full-scale tone goes past the top of the meter, so the level is held at 1.
  EXPECT_FLOAT_EQ(na::block_level(audio_test::sine(1000, 16000, 1600, 1.0), 16), 1.0f);
  // peak 0.01, rms 0.01: sqrt(16 * 0.01) = 0.4
  EXPECT_NEAR(na::block_level(std::vector<float>(64, 0.01f), 16), 0.4f, 1e-5);
  // Sign plays no part, and the gain comes from the caller: sqrt(30 * 0.01) = sqrt(0.3).
  EXPECT_NEAR(na::block_level(std::vector<float>(64, -0.01f), 30), std::sqrt(0.3f), 1e-5);
}
