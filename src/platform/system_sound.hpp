#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The computer's own sound: what the default output plays, recorded from the sound server.
// Linux: the default sink's monitor through libpulse (platform/linux); tests: platform/fake.
namespace vantrel_orvane_lib::platform {

// How the server lays out the samples it delivers.
enum class SoundSampleKind { F32, I16, I32 };

struct SoundFormat {
  SoundSampleKind kind = SoundSampleKind::F32;
  std::uint32_t channels = 2;
  bool interleaved = true;
  double rate = 48000;
};

// Why the computer's sound cannot be recorded.
enum class SystemSoundFailure {
  no_output,    // the server has no default output to listen to
  unavailable,  // no server, or it refused the recording (detail says what it answered)
};

struct SystemSoundError {
  SystemSoundFailure failure = SystemSoundFailure::unavailable;
  std::string detail;
};

// Both run on the sound server's thread. `on_fragment` must not block; `on_failure` says the
// recording stopped for good (the output went away with no other to follow).
struct SystemSoundCallbacks {
  std::function<void(std::span<const std::byte> bytes, const SoundFormat& format)> on_fragment;
  std::function<void(const SystemSoundError& error)> on_failure;
};

// A running recording. It follows the default output when that changes; destroying it stops
// it, and no callback runs after the destructor returns.
class SystemSoundRecording {
 public:
  virtual ~SystemSoundRecording() = default;
};

class SystemSound {
 public:
  virtual ~SystemSound() = default;
  // Connects and starts recording; waits until the stream is ready or has failed (bounded).
  virtual std::variant<std::unique_ptr<SystemSoundRecording>, SystemSoundError> record(
      SystemSoundCallbacks callbacks) = 0;
};

// The system's sound server (libpulse; PipeWire through pipewire-pulse).
std::shared_ptr<SystemSound> system_sound();

}  // namespace vantrel_orvane_lib::platform
