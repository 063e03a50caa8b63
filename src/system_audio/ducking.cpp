/*
 * Lowers or mutes the sound output and later puts it back from a snapshot taken at the first
 * change. The command functions wrap the plain ones in jobs for a single worker, which fixes their
 * order; the plain ones hold the state's mutex from the first look at the snapshot to the last
 * change of the output. Applying takes a snapshot when there is none, and restoring empties the
 * slot, so one restore ends a whole series of changes.
 */
#include "system_audio/ducking.hpp"

#include <algorithm>
#include <cmath>
#include <future>

#include "core/log.hpp"

namespace vantrel_orvane_lib::system {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane::system_audio";

template <class Body>
void queue(SystemAudioState& state, dispatch::Reply<void> reply, Body body) {
  state.post(dispatch::answering_job(std::move(reply), std::move(body)));
}

}  // namespace

SystemAudioState::SystemAudioState(std::shared_ptr<platform::OutputVolume> volume,
                                   std::function<bool()> computer_sound_recorded)
    : volume_(std::move(volume)),
      computer_sound_recorded_(std::move(computer_sound_recorded)),
      worker_(std::make_unique<SerialWorker>(
          "system-audio", [](std::string_view text) { log::error(kTarget, "system-audio : " + std::string(text)); })) {}

// The worker goes first, while the mutex, the snapshot and the volume that its jobs use still
// exist.
SystemAudioState::~SystemAudioState() { worker_.reset(); }

void SystemAudioState::post(std::function<void()> job) { worker_->post(std::move(job)); }

// With a normal of 65536 the ceiling is 13107 (13107.2 rounded), so channels 65536 and 9000 become
// 13107 and 9000: the quieter one is not raised.
std::vector<std::uint32_t> ducked_channels(const std::vector<std::uint32_t>& channels, std::uint32_t normal) {
  const auto ceiling = static_cast<std::uint32_t>(std::lround(normal * kDuckedShare));
  std::vector<std::uint32_t> out(channels.size());
  std::transform(channels.begin(), channels.end(), out.begin(), [&](std::uint32_t v) { return std::min(v, ceiling); });
  return out;
}

Result<void> apply_system_audio_ducking(SystemAudioState& state, const std::string& mode) {
  if (mode != "mute" && mode != "duck") return {};
  // Returns without touching the snapshot, so a change made before the recording began can still
  // be restored.
  if (state.computer_sound_recorded()) {
    log::info(kTarget, "Son de l’ordinateur enregistré : sortie son laissée telle quelle");
    return {};
  }
  std::lock_guard lock(state.mutex);
  // A later change in the series keeps the first snapshot; reading again would save the lowered
  // volume as the user's.
  if (!state.saved) {
    auto found = state.volume().read_default();
    if (!found) return found.error();
    auto& output = found.value();
    state.saved = SavedVolume{output.sink, output.channels, output.muted, output.normal};
  }
  const auto& saved = *state.saved;
  if (mode == "mute") return state.volume().set_muted(saved.sink, true);
  return state.volume().set_volume(saved.sink, ducked_channels(saved.channels, saved.normal));
}

Result<void> restore_system_audio(SystemAudioState& state) {
  // Held until volume and mute are back, so nothing reads the output half restored.
  std::lock_guard lock(state.mutex);
  if (!state.saved) return {};
  // Moving the value out leaves the optional engaged, hence the reset; without it the next change
  // would take the emptied values for a snapshot.
  const SavedVolume saved = std::move(*state.saved);
  state.saved.reset();
  if (auto set = state.volume().set_volume(saved.sink, saved.channels); !set) return set;
  return state.volume().set_muted(saved.sink, saved.muted);
}

void apply_system_audio_ducking_command(SystemAudioState& state, std::string mode, dispatch::Reply<void> reply) {
  queue(state, std::move(reply), [&state, mode = std::move(mode)] {
    auto done = apply_system_audio_ducking(state, mode);
    if (!done) log::warn(kTarget, "Baisse du son impossible", {{"cause", done.error().text}});
    return done;
  });
}

void restore_system_audio_command(SystemAudioState& state, dispatch::Reply<void> reply) {
  queue(state, std::move(reply), [&state] {
    auto done = restore_system_audio(state);
    if (!done) log::warn(kTarget, "Rétablissement du son impossible", {{"cause", done.error().text}});
    return done;
  });
}

bool restore_before_exit(SystemAudioState& state, std::chrono::steady_clock::time_point deadline) {
  // Shared with the job, which stays queued when the deadline passes and must still find its
  // promise. The state has to outlive that job as well.
  auto done = std::make_shared<std::promise<void>>();
  auto restored = done->get_future();
  state.post([&state, done] {
    auto result = restore_system_audio(state);
    if (!result) log::warn(kTarget, "Rétablissement du son impossible", {{"cause", result.error().text}});
    // Set after a failed restore too: true from this function means finished, not restored.
    done->set_value();
  });
  return restored.wait_until(deadline) == std::future_status::ready;
}

}  // namespace vantrel_orvane_lib::system
