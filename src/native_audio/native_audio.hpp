#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app_handle.hpp"
#include "core/dispatch.hpp"
#include "core/result.hpp"
#include "core/serial_worker.hpp"
#include "native_audio/channel.hpp"
#include "platform/audio_input.hpp"

// Native microphone capture: the managed state, the four capture commands and the records
// the capture threads exchange. The microphone thread, the emitter and the signal steps live
// in native_audio/.
namespace vantrel_orvane_lib::native_audio {

// About 5 s of 10 ms blocks: a computer busy enough to hold the emitter thread back for a
// moment (at a dictation's start, with a build or a video call beside it) loses no audio.
inline constexpr std::size_t kChannelBlocks = 512;

// The samples of one audio callback: first channel only, -1..1, at the device's rate.
using MicBlock = std::vector<float>;
using MicChannel = BoundedChannel<MicBlock, kChannelBlocks>;

// One block of the computer's own sound, mono.
struct SystemAudioBlock {
  std::vector<float> samples;
  std::uint32_t sample_rate = 1;  // at least 1
};
using LoopbackChannel = BoundedChannel<SystemAudioBlock, kChannelBlocks>;

using Flag = std::shared_ptr<std::atomic<bool>>;
using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;

// What the system-sound capture plugs in: starts its thread ("system-audio-sck") feeding the
// loopback channel until `running` turns false, or answers why it could not start. The
// callback reports, at most once, that the sound stopped or never came.
struct SystemAudioStart {
  shell::AppHandle& app;
  LoopbackChannel::Sender sender;
  Flag running;
  std::function<void(std::string)> report_unavailable;
};
using SystemAudioStarter = std::function<Result<std::thread>(SystemAudioStart)>;

// Starts a named thread; throws std::system_error when the system refuses.
using ThreadSpawner = std::function<std::thread(const char* name, std::function<void()> body)>;
std::thread spawn_named_thread(const char* name, std::function<void()> body);

struct CaptureOptions {
  std::chrono::milliseconds open_timeout{8000};
  ThreadSpawner spawn = spawn_named_thread;
  // Empty until the system-sound capture is built: a start with system sound then goes on
  // with the microphone alone and says so with a warning.
  SystemAudioStarter system_audio;
};

// The threads of the running capture, joined in this order by a stop.
struct CaptureSession {
  std::thread stream_thread;
  std::optional<std::thread> system_audio_thread;
  std::thread emit_thread;
};

// One per application, registered at start-up. The capture commands run one after another
// on a worker of their own, so the windows never wait for a microphone to open.
class NativeAudioState {
 public:
  NativeAudioState();  // the system's audio input
  explicit NativeAudioState(std::shared_ptr<platform::AudioInput> input, CaptureOptions options = {});
  ~NativeAudioState();  // stops any capture
  NativeAudioState(const NativeAudioState&) = delete;
  NativeAudioState& operator=(const NativeAudioState&) = delete;

  const Flag running = std::make_shared<std::atomic<bool>>(false);
  const Flag paused = std::make_shared<std::atomic<bool>>(false);
  // Set while the running capture records the computer's sound: from the start of its
  // recording until the capture stops or the recording fails for good.
  const Flag computer_sound = std::make_shared<std::atomic<bool>>(false);

  // Queues a command body for the capture worker, behind those already queued.
  void post(std::function<void()> job);

  bool has_session();
  // The label of the window whose start made the running capture; empty when none runs.
  std::string holder();
  platform::AudioInput& input() { return *input_; }
  const CaptureOptions& options() const { return options_; }

 private:
  friend Result<void> start_native_capture(shell::AppHandle&, NativeAudioState&, const std::optional<std::string>&,
                                           bool);
  friend Result<void> stop_capture(NativeAudioState&);
  friend void start_native_capture_command(shell::AppHandle&, NativeAudioState&, std::string,
                                           std::optional<std::string>, bool, dispatch::Reply<void>);

  std::shared_ptr<platform::AudioInput> input_;
  CaptureOptions options_;

  std::mutex session_mutex_;
  std::optional<CaptureSession> session_;
  std::string holder_;  // under session_mutex_

  std::unique_ptr<SerialWorker> worker_;
};

// The capture operations. They block (the start until the microphone has opened or failed),
// so the commands below run them on the state's worker.
Result<void> start_native_capture(shell::AppHandle& app, NativeAudioState& state,
                                  const std::optional<std::string>& device_name, bool capture_system_audio);
Result<void> stop_capture(NativeAudioState& state);
void pause_native_capture(NativeAudioState& state);
void resume_native_capture(NativeAudioState& state);

// At the application's exit: stops a running capture through the worker, behind the commands
// already queued, so that the sound server sees the stream closed. Waits until `deadline`;
// false when the stop has not finished by then (its threads are then left to the process's end).
bool stop_capture_before_exit(NativeAudioState& state, std::chrono::steady_clock::time_point deadline);

// The four IPC commands: each body is queued on the state's worker and answers when it has
// run, in the order the calls came. One window at a time owns the capture: a start from
// another window while one runs is refused (that page records through its own capture), and
// a stop, pause or resume from a window that does not hold it changes nothing.
void start_native_capture_command(shell::AppHandle& app, NativeAudioState& state, std::string window,
                                  std::optional<std::string> device_name, bool capture_system_audio,
                                  dispatch::Reply<void> reply);
void stop_native_capture_command(NativeAudioState& state, std::string window, dispatch::Reply<void> reply);
void pause_native_capture_command(NativeAudioState& state, std::string window, dispatch::Reply<void> reply);
void resume_native_capture_command(NativeAudioState& state, std::string window, dispatch::Reply<void> reply);

// Queues a stop of the capture `window` holds, if any: its page was loaded anew, so nobody is
// left to stop it and the other windows would be refused meanwhile.
void stop_capture_of_reloaded_page(NativeAudioState& state, std::string window);

// Queues a stop of any running capture behind the queued commands, its threads joined on the
// worker: the pages have lost their web process, so nothing would receive the audio.
void stop_capture_for_lost_pages(NativeAudioState& state);

// Emits `event` with {"message": text} to every window.
void emit_message_event(shell::AppHandle& app, std::string_view event, std::string_view text);

}  // namespace vantrel_orvane_lib::native_audio
