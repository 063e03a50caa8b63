/*
 * Records the computer's sound and passes it on as mono float blocks, and checks whether such a
 * recording can start at all. The sound facility calls back with raw fragments; a Session shared
 * by the callbacks decodes each one and offers the samples with their rounded rate to the caller's
 * hook. The capture thread starts the recording, polls the running flag and drops the recording
 * once the flag clears. The check starts a recording without callbacks on a thread of its own and
 * waits a bounded time for the outcome.
 */
#include "system_audio/capture.hpp"

#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/log.hpp"
#include "system_audio/pcm.hpp"

namespace vantrel_orvane_lib::system_audio {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kTarget = "vantrel_orvane::system_audio";
constexpr auto kPoll = 10ms;

std::string describe(const platform::SoundFormat& format) {
  return std::string(" kind=") + kind_name(format.kind) + " interleaved=" + (format.interleaved ? "true" : "false") +
         " ch=" + std::to_string(format.channels) + " rate=" + std::to_string(block_rate(format.rate));
}

// What one capture shares with the sound server's thread.
struct Session {
  CaptureHooks hooks;
  std::mutex report_mutex;
  bool reported = false;
  // These three flags hold their log lines to one per capture. The exchange tests and sets in one
  // step, so that is true even if callbacks overlap.
  std::atomic<bool> first_fragment_pending{true};
  std::atomic<bool> first_block_pending{true};
  std::atomic<bool> extract_warning_given{false};

  // Reached from the capture thread when the start fails and from the failure callback; the first
  // error wins and later ones are dropped. The lock is still held while the hook runs, so the hook
  // must not report again on the same thread.
  void report(const platform::SystemSoundError& error) {
    std::lock_guard lock(report_mutex);
    if (std::exchange(reported, true)) return;
    log::warn(kTarget, "son de l’ordinateur indisponible : " + error.detail);
    if (hooks.report) hooks.report(error);
  }

  void on_fragment(std::span<const std::byte> bytes, const platform::SoundFormat& format) {
    if (!hooks.running->load()) return;
    if (first_fragment_pending.exchange(false))
      log::info(kTarget, "premier fragment son système len=" + std::to_string(bytes.size()) + describe(format));
    auto samples = decode_fragment(bytes, format);
    // Empty when the fragment holds no whole frame, such as 3 bytes of 16-bit stereo.
    if (samples.empty()) {
      if (!extract_warning_given.exchange(true))
        log::warn(kTarget, "extraction son système KO len=" + std::to_string(bytes.size()) + describe(format));
      return;
    }
    const std::uint32_t rate = block_rate(format.rate);
    if (first_block_pending.exchange(false))
      log::info(kTarget, "premier bloc audio système frames=" + std::to_string(samples.size()) +
                             " rate=" + std::to_string(rate) + " peak=" + std::to_string(peak(samples)));
    hooks.offer(std::move(samples), rate);
  }
};

}  // namespace

void run_system_audio_capture(platform::SystemSound& sound, CaptureHooks hooks) {
  auto session = std::make_shared<Session>();
  session->hooks = std::move(hooks);
  platform::SystemSoundCallbacks callbacks;
  callbacks.on_fragment = [session](std::span<const std::byte> bytes, const platform::SoundFormat& format) {
    session->on_fragment(bytes, format);
  };
  callbacks.on_failure = [session](const platform::SystemSoundError& error) { session->report(error); };

  auto started = sound.record(std::move(callbacks));
  std::unique_ptr<platform::SystemSoundRecording> recording;
  // A failed start still goes on to the wait below: the function returns when the flag clears, not
  // on the error.
  if (auto* error = std::get_if<platform::SystemSoundError>(&started)) {
    session->report(*error);
  } else {
    recording = std::move(std::get<0>(started));
    log::info(kTarget, "capture du son de l’ordinateur lancée");
  }
  while (session->hooks.running->load()) std::this_thread::sleep_for(kPoll);
  recording.reset();  // no callback runs after this
}

SystemSoundState::SystemSoundState() : SystemSoundState(platform::system_sound()) {}

SystemSoundState::SystemSoundState(std::shared_ptr<platform::SystemSound> sound,
                                   std::chrono::milliseconds ready_timeout)
    : sound_(std::move(sound)),
      ready_timeout_(ready_timeout),
      worker_("system-audio-cmd", [](std::string_view text) { log::error(kTarget, text); }) {}

bool SystemSoundState::can_record() {
  // The check runs on a thread of its own, so that a server that never answers costs the caller
  // the time-out only; that thread ends when the server's own bounds give up.
  auto ready = std::make_shared<std::promise<bool>>();
  auto answer = ready->get_future();
  // The thread owns copies of the sound pointer and the promise, so it can outlive this call and
  // the state after a time-out. A recording obtained here is destroyed as soon as the answer is
  // set.
  std::thread([sound = sound_, ready] {
    auto started = sound->record({});
    ready->set_value(std::holds_alternative<std::unique_ptr<platform::SystemSoundRecording>>(started));
  }).detach();
  return answer.wait_for(ready_timeout_) == std::future_status::ready && answer.get();
}

void request_system_audio_permission_command(SystemSoundState& state, dispatch::Reply<bool> reply) {
  // std::function needs a copyable callable; sharing the reply keeps the lambda copyable even if
  // the reply can only be moved.
  auto box = std::make_shared<dispatch::Reply<bool>>(std::move(reply));
  state.post([&state, box] { box->resolve(state.can_record()); });
}

}  // namespace vantrel_orvane_lib::system_audio
