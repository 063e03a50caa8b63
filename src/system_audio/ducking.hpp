#pragma once

// Lowering or muting the computer's sound output while the practitioner dictates, and putting
// it back afterwards. Both commands run one after another on the state's own worker, in the
// order the calls came, and answer when their work is done: a stop then a quick start never
// saves the lowered volume as the user's.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch.hpp"
#include "core/result.hpp"
#include "core/serial_worker.hpp"
#include "platform/output_volume.hpp"

namespace vantrel_orvane_lib::system {

// The output as it was before the first change of a series, in memory only.
struct SavedVolume {
  std::string sink;                     // put back by this name, even if another output became the default
  std::vector<std::uint32_t> channels;  // raw, so balance and volumes above 100 % come back exactly
  bool muted = false;
  std::uint32_t normal = 0;  // the output's raw volume of 100 %
  bool operator==(const SavedVolume&) const = default;
};

// The ducked volume: this share of the output's 100 %, never above the volume found.
inline constexpr double kDuckedShare = 0.20;

// Registered at start-up; lives as long as the application.
class SystemAudioState {
 public:
  // `computer_sound_recorded` answers whether the computer's sound is being recorded right now
  // (a teleconsultation); none: never.
  explicit SystemAudioState(std::shared_ptr<platform::OutputVolume> volume,
                            std::function<bool()> computer_sound_recorded = {});
  ~SystemAudioState();  // runs the queued commands first
  SystemAudioState(const SystemAudioState&) = delete;
  SystemAudioState& operator=(const SystemAudioState&) = delete;

  // Queues a job behind the commands already queued.
  void post(std::function<void()> job);
  platform::OutputVolume& volume() { return *volume_; }
  bool computer_sound_recorded() const { return computer_sound_recorded_ && computer_sound_recorded_(); }

  // Held by a command from its first read to its last change.
  std::mutex mutex;
  std::optional<SavedVolume> saved;

 private:
  std::shared_ptr<platform::OutputVolume> volume_;
  std::function<bool()> computer_sound_recorded_;
  std::unique_ptr<SerialWorker> worker_;
};

// Each channel at the lower of its value and kDuckedShare of `normal`.
std::vector<std::uint32_t> ducked_channels(const std::vector<std::uint32_t>& channels, std::uint32_t normal);

// "duck" lowers, "mute" mutes, any other mode (exactly as written) does nothing. The first
// change of a series saves the output found; a read failure saves and changes nothing; a
// failed change keeps what was saved. While the computer's sound is recorded nothing changes
// and the answer is a success: the recording is taken after the output's volume, so lowering
// it would lower, or mute, the remote party of the teleconsultation.
Result<void> apply_system_audio_ducking(SystemAudioState& state, const std::string& mode);
// Puts back the saved volume, then the mute flag, on the saved output; forgets the saved
// values whatever happens. Nothing saved: nothing to do.
Result<void> restore_system_audio(SystemAudioState& state);

// The IPC commands: queued on the state's worker, answered when done.
void apply_system_audio_ducking_command(SystemAudioState& state, std::string mode, dispatch::Reply<void> reply);
void restore_system_audio_command(SystemAudioState& state, dispatch::Reply<void> reply);

// At the application's exit: a restore behind the queued commands; false when it has not
// finished by `deadline`.
bool restore_before_exit(SystemAudioState& state, std::chrono::steady_clock::time_point deadline);

}  // namespace vantrel_orvane_lib::system
