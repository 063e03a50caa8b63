/*
 * Checks the way from raw device buffers to the events a page receives, without a sound device.
 * The handler tests push bytes in and read the converted float blocks from the other end of the
 * channel, with the running flag and the loss counter shared between rig and handler. The emitter
 * tests start from float blocks and read the level, chunk, warning and loss events that the fake
 * app recorded. Mixing depends on how long a source has been silent, so those tests pass their own
 * clock values and never sleep.
 */
#include <gtest/gtest.h>

#include "audio_test_util.hpp"
#include "native_audio/emitter.hpp"
#include "native_audio/microphone.hpp"

namespace na = vantrel_orvane_lib::native_audio;
using vantrel_orvane_lib::fake::FakeAppHandle;
using vantrel_orvane_lib::platform::SampleFormat;
using namespace std::chrono_literals;

namespace {

// The blocks a handler sends, as the emitter would take them.
struct HandlerRig {
  // The flag and the counter have default initialisers, so they exist before this body hands them
  // to the handler. The handler is optional because it can only be built once the channel's sender
  // exists.
  explicit HandlerRig(SampleFormat format, std::uint16_t channels = 1) {
    auto [tx, rx] = na::MicChannel::make();
    receiver = std::move(rx);
    handler.emplace(vantrel_orvane_lib::platform::StreamConfig{48000, channels, format}, running, std::move(tx),
                    dropped);
  }
  // Empties the channel without waiting and stops at the first status other than a received block.
  // A second call therefore returns only what came in since the first.
  std::vector<na::MicBlock> taken() {
    std::vector<na::MicBlock> out;
    na::MicBlock b;
    while (receiver.try_recv(b) == na::RecvStatus::received) out.push_back(b);
    return out;
  }
  na::Flag running = std::make_shared<std::atomic<bool>>(true);
  na::Counter dropped = std::make_shared<std::atomic<std::uint64_t>>(0);
  na::MicChannel::Receiver receiver;
  std::optional<na::MicrophoneHandler> handler;
};

template <class T>
std::span<const std::byte> bytes_of(const std::vector<T>& v) {
  // The span only views the vector's memory, so the vector must outlive the on_data call.
  return std::as_bytes(std::span(v));
}

}  // namespace

TEST(MicrophoneHandler, ConvertsTheFirstChannelOfEachFormat) {
  {
    HandlerRig rig(SampleFormat::I16, 2);
    // Interleaved frames of two samples, the first channel being -32768, 16384 and 0. Divided by
    // 32768 they give -1, 0.5 and 0, while 111, 222 and 333 must leave no trace.
    const std::vector<std::int16_t> stereo{-32768, 111, 16384, 222, 0, 333};
    rig.handler->on_data(bytes_of(stereo));
    EXPECT_EQ(rig.taken(), (std::vector<na::MicBlock>{{-1.0f, 0.5f, 0.0f}}));
  }
  {
    HandlerRig rig(SampleFormat::U16);
    // Unsigned samples have their silence at 32768, so the value is divided by 32768 and lowered
    // by 1: 0 gives -1 and 32768 gives 0.
    const std::vector<std::uint16_t> mono{0, 32768, 65535};
    rig.handler->on_data(bytes_of(mono));
    EXPECT_EQ(rig.taken(), (std::vector<na::MicBlock>{{-1.0f, 0.0f, 65535 / 32768.0f - 1.0f}}));
  }
  {
    HandlerRig rig(SampleFormat::F32, 0);  // 0 channels counts as mono
    const std::vector<float> mono{0.25f, -0.5f};
    rig.handler->on_data(bytes_of(mono));
    EXPECT_EQ(rig.taken(), (std::vector<na::MicBlock>{{0.25f, -0.5f}}));
  }
}

TEST(MicrophoneHandler, EmptyAndOddSizedBuffersAndAStoppedCapture) {
  HandlerRig rig(SampleFormat::I16, 2);
  rig.handler->on_data({});
  // The first two bytes form 0x4000, which is 16384 or 0.5, and the lone third byte is dropped.
  // The empty buffer before it must not produce an empty block.
  const std::vector<std::byte> three{std::byte{0}, std::byte{0x40}, std::byte{7}};  // one sample and a half
  rig.handler->on_data(three);
  // The first channel sits at positions 0 and 2, so the unfinished second frame still yields its
  // sample: 100 / 32768 and 0.5.
  const std::vector<std::int16_t> partial_frame{100, 200, 16384};  // 1.5 stereo frames
  rig.handler->on_data(bytes_of(partial_frame));
  // The same buffer is sent once more after the flag is cleared. Only two blocks are expected in
  // all, so this one must not reach the channel.
  rig.running->store(false);
  rig.handler->on_data(bytes_of(partial_frame));
  EXPECT_EQ(rig.taken(), (std::vector<na::MicBlock>{{0.5f}, {100 / 32768.0f, 0.5f}}));
}

TEST(MicrophoneHandler, AFullChannelLosesAndCountsBlocks) {
  HandlerRig rig(SampleFormat::F32);
  const std::vector<float> block(480, 0.1f);
  // The channel holds kChannelBlocks blocks and nobody reads meanwhile, so exactly the six extra
  // ones find it full and are counted.
  for (std::size_t i = 0; i < na::kChannelBlocks + 6; ++i) rig.handler->on_data(bytes_of(block));
  EXPECT_EQ(rig.dropped->load(), 6u);
  EXPECT_EQ(rig.taken().size(), na::kChannelBlocks);
  rig.handler->on_data(bytes_of(block));  // room again
  EXPECT_EQ(rig.dropped->load(), 6u);
  rig.receiver = {};  // the emitter has gone: blocks vanish uncounted
  for (std::size_t i = 0; i < na::kChannelBlocks + 6; ++i) rig.handler->on_data(bytes_of(block));
  EXPECT_EQ(rig.dropped->load(), 6u);
}

TEST(DroppedReports, FirstAtEightThenEachDoubling) {
  FakeAppHandle app;
  std::atomic<std::uint64_t> dropped{0};
  // The caller keeps the threshold between calls and the report function moves it on. It becomes
  // twice the total just reported, not twice its old value: 20 passes 8 and sets 40, so 39 stays
  // quiet, 40 reports and sets 80. Doubling 8 to 16 would have reported 39 as well.
  std::uint64_t threshold = 8;
  std::vector<std::uint64_t> reported;
  for (std::uint64_t total : {0, 7, 20, 39, 40, 41, 79, 80}) {
    dropped = total;
    na::report_dropped_blocks(app, dropped, threshold);
  }
  for (const auto& e : app.emitted("native-audio-dropped")) {
    const auto p = nlohmann::json::parse(e.payload_json);
    reported.push_back(p["dropped"]);
    EXPECT_EQ(p["message"], "L’ordinateur est surchargé : " + std::to_string(reported.back()) +
                                " bloc(s) audio du micro ont été perdus. Des mots peuvent manquer dans la "
                                "transcription ; fermez les applications gourmandes si cela se reproduit.");
    // Parsing loses the order of the keys, so the raw text is searched: position 1 is right behind
    // the opening brace.
    EXPECT_EQ(e.payload_json.find("\"dropped\""), 1u);  // key order: dropped, message
  }
  EXPECT_EQ(reported, (std::vector<std::uint64_t>{20, 40, 80}));
}

TEST(MicEmitter, ChunksOf4096AndTheRestAtTheEnd) {
  struct Case {
    bool paused_at_end;
    std::vector<std::size_t> chunks;
  };
  // 10000 samples at 16 kHz need no resampling and make two chunks of 4096 with 1808 left over.
  // The end sends that rest, unless the capture is paused at that moment, and then it is
  // discarded.
  for (const auto& c : {Case{false, {4096, 4096, 1808}}, Case{true, {4096, 4096}}}) {
    FakeAppHandle app;
    na::MicEmitter emitter(app, 16000);
    emitter.on_block(na::MicBlock(10000, 0.1f), false);
    emitter.finish(c.paused_at_end);
    EXPECT_EQ(audio_test::chunk_sizes(app), c.chunks);
    EXPECT_EQ(app.emitted("native-audio-level").size(), 1u);
  }
}

TEST(MicEmitter, LevelPerBlockAndNothingWhilePaused) {
  FakeAppHandle app;
  na::MicEmitter emitter(app, 48000);
  emitter.on_block(na::MicBlock(480, 0.01f), false);
  emitter.on_block(na::MicBlock(480, 0.5f), true);
  emitter.on_block({}, false);
  // Of the three blocks only the first is metered: the second came while paused and the third is
  // empty. Its level is sqrt(16 * 0.01) = 0.4, and the fixed text also pins the key order and the
  // plain 0 for the system side.
  ASSERT_EQ(app.emitted("native-audio-level").size(), 1u);
  EXPECT_EQ(app.emitted("native-audio-level")[0].payload_json, R"({"level":0.4,"micLevel":0.4,"sysLevel":0})");
}

// Holds both ends of the two channels, so a test can queue blocks on either side and then run
// single rounds of the mixer at chosen times.
class MixedEmitterTest : public ::testing::Test {
 protected:
  using Clock = na::MixedEmitter::Clock;
  MixedEmitterTest() {
    auto [mtx, mrx] = na::MicChannel::make();
    auto [stx, srx] = na::LoopbackChannel::make();
    mic_tx = std::move(mtx);
    mic_rx = std::move(mrx);
    sys_tx = std::move(stx);
    sys_rx = std::move(srx);
  }
  // Times are offsets from the fixture's start, which the emitter also received as its own start.
  // The result tells whether the round took in new blocks, not whether it sent a chunk: the round
  // at 90 ms in the test without system sound sends one and still returns false.
  bool round(Clock::duration at, bool paused = false) { return emitter.round(mic_rx, sys_rx, paused, t0 + at); }
  void mic(std::size_t n, float v) { ASSERT_EQ(mic_tx.try_send(na::MicBlock(n, v)), na::SendResult::sent); }
  void sys(std::size_t n, float v, std::uint32_t rate = 16000) {
    ASSERT_EQ(sys_tx.try_send(na::SystemAudioBlock{std::vector<float>(n, v), rate}), na::SendResult::sent);
  }

  FakeAppHandle app;
  // Must stay declared after the app and before the emitter, because members are initialised in
  // declaration order and the emitter takes both.
  Clock::time_point t0 = Clock::now();
  na::MixedEmitter emitter{app, 16000, t0};
  na::MicChannel::Sender mic_tx;
  na::MicChannel::Receiver mic_rx;
  na::LoopbackChannel::Sender sys_tx;
  na::LoopbackChannel::Receiver sys_rx;
};

TEST_F(MixedEmitterTest, SumsBothSourcesAndClampsTheSum) {
  mic(4096, 0.8f);
  sys(4096, 0.8f);
  EXPECT_TRUE(round(10ms));
  mic(4096, -0.6f);
  sys(4096, -0.6f);
  round(20ms);
  const auto sizes = audio_test::chunk_sizes(app);
  ASSERT_EQ(sizes, (std::vector<std::size_t>{4096, 4096}));
  // 0.8 + 0.8 = 1.6 is limited to 1 and becomes 32767, and -1.2 is limited to -1 and becomes
  // -32768. Without the limit the conversion to 16 bits would leave the range.
  EXPECT_EQ(audio_test::chunk_samples(app.emitted("native-audio-chunk")[0].payload_json)[0], 32767);
  EXPECT_EQ(audio_test::chunk_samples(app.emitted("native-audio-chunk")[1].payload_json)[0], -32768);
  // one level for the blocks, one for the mixed stretch, per round
  EXPECT_EQ(app.emitted("native-audio-level").size(), 4u);
}

TEST_F(MixedEmitterTest, WithoutSystemSoundTheMicrophoneFlowsThroughZerosAndOneWarning) {
  mic(4096, 0.25f);
  round(50ms);  // the system side has been silent for only 50 ms: keep waiting
  EXPECT_TRUE(app.emitted("native-audio-chunk").empty());
  // No new block arrives for this round. The system side has now been silent long enough, so zeros
  // stand in for it and the waiting microphone samples go out.
  EXPECT_FALSE(round(90ms));
  ASSERT_EQ(audio_test::chunk_sizes(app), (std::vector<std::size_t>{4096}));
  // 0.25 * 32767 = 8191.75, cut to 8191. Adding zeros leaves the microphone at its full value,
  // where averaging the two sources would halve it.
  EXPECT_EQ(audio_test::chunk_samples(app.emitted("native-audio-chunk")[0].payload_json)[0], 8191);
  // The rounds lie on both sides of three seconds and go on well past it, so a warning repeated on
  // later rounds would show up in the count.
  for (auto at : {2999ms, 3000ms, 3500ms, 9000ms}) round(at);
  ASSERT_EQ(app.emitted("native-audio-warning").size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(app.emitted("native-audio-warning")[0].payload_json)["message"],
            "Le son de l’ordinateur n’arrive pas. Vérifiez qu’une sortie son est active et que le serveur de son "
            "fonctionne, puis relancez l’écoute en mode téléconsultation.");
}

TEST_F(MixedEmitterTest, SystemSoundAloneIsPaddedWithMicrophoneZerosAndResampled) {
  sys(12288, 0.5f, 48000);  // 4096 samples at 16 kHz
  // The microphone has been silent since the start, 100 ms by now, so a single round is enough to
  // fill its side with zeros.
  round(100ms);
  EXPECT_EQ(audio_test::chunk_sizes(app), (std::vector<std::size_t>{4096}));
  EXPECT_GT(emitter.sys_env(), 0.5f);
  EXPECT_TRUE(app.emitted("native-audio-warning").empty());
  round(4s);
  EXPECT_TRUE(app.emitted("native-audio-warning").empty());  // system sound was seen
}

TEST_F(MixedEmitterTest, PausedRoundsMeterButEmitNothing) {
  mic(4096, 0.5f);
  sys(4096, 0.5f);
  round(10ms, true);
  EXPECT_TRUE(app.emitted().empty());
  EXPECT_GT(emitter.mic_env(), 0.0f);
  // Ending while paused must not flush what the paused round took in either.
  emitter.finish(true);
  EXPECT_TRUE(app.emitted().empty());
}

TEST_F(MixedEmitterTest, EnvelopesDecayAfterEightyMillisecondsOfSilence) {
  mic(160, 0.5f);
  round(1ms);
  const float env = emitter.mic_env();
  // 15 ms after the block the envelope has to be exactly unchanged, hence the strict comparison.
  round(16ms);  // still fresh
  EXPECT_EQ(emitter.mic_env(), env);
  // 99 ms after the last block one decay step applies, a factor of 0.88. The round at 105 ms comes
  // only 5 ms after that step, so no second factor may follow.
  round(100ms);
  EXPECT_FLOAT_EQ(emitter.mic_env(), env * 0.88f);
  round(105ms);  // less than 16 ms since the last decay step
  EXPECT_FLOAT_EQ(emitter.mic_env(), env * 0.88f);
}

TEST_F(MixedEmitterTest, MicrophoneLevelDiscountsWhatItHearsOfTheSystem) {
  // Equal sources for long enough: the leak ratio settles near 1 and the shown microphone
  // level near 0, while the overall level shows the system.
  for (int i = 1; i <= 200; ++i) {
    // The gains differ, 16 for the microphone and 30 for the system, so the amplitudes are divided
    // by them: sqrt(16 * 0.25 / 16) and sqrt(30 * 0.25 / 30) are both 0.5.
    mic(160, 0.25f / 16);  // level 0.5 at the microphone's gain
    sys(160, 0.25f / 30);  // level 0.5 at the system's gain
    round(i * 10ms);
  }
  EXPECT_NEAR(emitter.leak_ratio(), 1.0f, 0.01f);
  const auto last = nlohmann::json::parse(app.emitted("native-audio-level").back().payload_json);
  EXPECT_LT(last["micLevel"].get<float>(), 0.05f);
  EXPECT_NEAR(last["sysLevel"].get<float>(), 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(last["level"].get<float>(), last["sysLevel"].get<float>());
}
