#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

// The audio-input facility: capture devices with their names, the default device, each
// device's default format, and input streams that deliver interleaved buffers on the audio
// system's own real-time thread. Linux: libpulse (platform/linux); tests: platform/fake.
namespace vantrel_orvane_lib::platform {

enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// The short names written into user texts: "F32", "I16", ...
std::string_view sample_format_name(SampleFormat format);
std::size_t sample_format_bytes(SampleFormat format);

// Failures carry the facility's own description of what went wrong (Error::text).

struct InputDevice {
  std::string id;                   // the facility's own key for the device
  std::optional<std::string> name;  // absent when the name cannot be read
  std::uint32_t input_channels = 0;
};

// A device's default input format, as the system states it.
struct InputFormat {
  double sample_rate = 0;  // hertz
  std::uint32_t channels = 0;
  SampleFormat format = SampleFormat::F32;
};

struct StreamConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 1;
  SampleFormat format = SampleFormat::F32;
};

// Both callbacks run on the audio system's thread. `on_data` gets interleaved samples in the
// stream's format, native byte order; it must not block, lock or log.
struct InputCallbacks {
  std::function<void(std::span<const std::byte> interleaved)> on_data;
  std::function<void(std::string_view error)> on_error;
};

class InputStream {
 public:
  virtual ~InputStream() = default;  // stops the input; no callback runs after it returns
  virtual Result<void> play() = 0;
};

// One connection to the audio services, used by one capture thread at a time.
class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Capture devices in the system's order; monitors of outputs are not microphones.
  virtual Result<std::vector<InputDevice>> input_devices() = 0;
  virtual std::optional<InputDevice> default_input_device() = 0;
  virtual Result<InputFormat> default_input_format(const InputDevice& device) = 0;
  virtual Result<std::unique_ptr<InputStream>> build_input_stream(const InputDevice& device, const StreamConfig& config,
                                                                  InputCallbacks callbacks) = 0;
};

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  virtual std::unique_ptr<AudioHost> connect() = 0;
};

// The system's audio input (libpulse; works on PipeWire through pipewire-pulse).
std::shared_ptr<AudioInput> system_audio_input();

}  // namespace vantrel_orvane_lib::platform
