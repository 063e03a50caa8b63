#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_input.hpp"

namespace vantrel_orvane_lib::fake {

// A scripted capture device: its record, its default format (or the error reading it), and
// how opening it goes.
struct FakeDevice {
  FakeDevice(std::string id, std::optional<std::string> name, std::uint32_t channels = 1,
             platform::InputFormat default_format = {48000, 1, platform::SampleFormat::F32})
      : device{std::move(id), std::move(name), channels}, format(default_format) {}

  platform::InputDevice device;
  Result<platform::InputFormat> format;
  std::optional<std::string> build_error;
  std::optional<std::string> play_error;
  std::chrono::milliseconds open_delay{0};  // spent in play(), before it answers
};

// The audio-input facility in memory. Tests script the devices, then act as the audio
// system's thread: every deliver() runs the stream's data callback on the calling thread.
class FakeAudioInput : public platform::AudioInput {
 public:
  struct StreamCore;

  // A stream built by the capture; valid after the stream is gone (calls then do nothing).
  class Stream {
   public:
    explicit Stream(std::shared_ptr<StreamCore> core) : core_(std::move(core)) {}
    // False once the stream is stopped or before it plays.
    bool deliver(std::span<const std::byte> interleaved);
    bool deliver_f32(const std::vector<float>& interleaved);
    bool deliver_i16(const std::vector<std::int16_t>& interleaved);
    bool deliver_u16(const std::vector<std::uint16_t>& interleaved);
    void fail(std::string_view error);  // the stream's error callback
    bool alive() const;
    platform::StreamConfig config() const;
    std::string device_id() const;

   private:
    std::shared_ptr<StreamCore> core_;
  };

  FakeAudioInput();
  // One mono 48 kHz F32 device "Micro intégré", the default.
  static std::shared_ptr<FakeAudioInput> with_default_microphone();

  void set_devices(std::vector<FakeDevice> devices);
  void set_device_list_error(std::optional<std::string> error);
  void set_default_device(std::optional<std::string> id);

  std::unique_ptr<platform::AudioHost> connect() override;

  // Waits for the n-th stream (1-based) to be playing.
  std::optional<Stream> wait_for_stream(std::size_t n = 1, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::size_t streams_played() const;
  std::size_t streams_alive() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vantrel_orvane_lib::fake
