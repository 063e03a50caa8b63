#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/dispatch.hpp"
#include "core/serial_worker.hpp"
#include "platform/system_sound.hpp"

// Recording the computer's sound for a teleconsultation: the thread "system-audio-sck" and the
// check that it can be recorded at all.
namespace vantrel_orvane_lib::system_audio {

struct CaptureHooks {
  // Offers one mono block to the emitter without waiting; a full channel drops it.
  std::function<void(std::vector<float> samples, std::uint32_t sample_rate)> offer;
  // Clearing it ends the capture within 50 ms.
  std::shared_ptr<std::atomic<bool>> running;
  // Called at most once per capture: the sound could not be recorded, or stopped for good.
  std::function<void(const platform::SystemSoundError&)> report;
};

// The thread's body: records the default output's sound until `running` clears.
void run_system_audio_capture(platform::SystemSound& sound, CaptureHooks hooks);

// One per application: the sound facility and the worker of the permission check.
class SystemSoundState {
 public:
  SystemSoundState();  // the system's sound server
  explicit SystemSoundState(std::shared_ptr<platform::SystemSound> sound,
                            std::chrono::milliseconds ready_timeout = std::chrono::seconds(8));

  const std::shared_ptr<platform::SystemSound>& sound() const { return sound_; }

  // Whether the computer's sound can be recorded: the recording gets ready within the time.
  bool can_record();

  void post(std::function<void()> job) { worker_.post(std::move(job)); }

 private:
  std::shared_ptr<platform::SystemSound> sound_;
  std::chrono::milliseconds ready_timeout_;
  SerialWorker worker_;
};

// `request_system_audio_permission`: no dialog on this system, only the check, off the main loop.
void request_system_audio_permission_command(SystemSoundState& state, dispatch::Reply<bool> reply);

}  // namespace vantrel_orvane_lib::system_audio
