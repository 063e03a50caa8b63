#pragma once

#include <future>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "native_audio/native_audio.hpp"

// The thread "native-audio-stream": opens the microphone, hands its blocks to the emitter from
// the audio system's thread, and keeps the stream alive until `running` turns false.
namespace vantrel_orvane_lib::native_audio {

// The device's sample rate, or why it could not be opened.
using OpenReport = std::variant<std::uint32_t, std::string>;

struct MicrophoneArgs {
  std::optional<std::string> requested_name;
  shell::AppHandle& app;
  Flag running;
  MicChannel::Sender sender;
  std::promise<OpenReport> report;
  Counter dropped;
};

void run_native_capture(platform::AudioInput& input, MicrophoneArgs args);

// The real-time side: turns each interleaved buffer into a MicBlock of its first channel and
// sends it without waiting; a full channel loses the block and counts it.
class MicrophoneHandler {
 public:
  MicrophoneHandler(platform::StreamConfig config, Flag running, MicChannel::Sender sender, Counter dropped);
  void on_data(std::span<const std::byte> interleaved) noexcept;

 private:
  platform::StreamConfig config_;
  Flag running_;
  MicChannel::Sender sender_;
  Counter dropped_;
};

// Device choice: a trimmed, case-insensitive part of a device name, else the default input.
// Nothing when the system has no default input.
std::optional<platform::InputDevice> choose_device(platform::AudioHost& host,
                                                   const std::optional<std::string>& requested);

// Full Unicode lower-casing of UTF-8 text.
std::string unicode_lower(std::string_view text);

// A rate in hertz as an unsigned 32-bit number, saturating at both ends.
std::uint32_t rate_from_hz(double hz);

}  // namespace vantrel_orvane_lib::native_audio
