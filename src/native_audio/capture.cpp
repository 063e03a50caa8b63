/*
 * Runs a capture on up to three threads: a microphone stream, an optional source for the
 * computer's sound, and an emitter that reads both through bounded channels. The threads are
 * steered by flags kept in NativeAudioState: clearing running ends the emitter loop, and paused
 * makes it drop sound. The command functions post jobs to one SerialWorker, so requests from
 * several windows run in turn, and holder_ names the window that a capture belongs to. A start
 * always goes through stop_capture first.
 */
#include <pthread.h>

#include <future>
#include <nlohmann/json.hpp>
#include <system_error>

#include "native_audio/audio_log.hpp"
#include "native_audio/emitter.hpp"
#include "native_audio/microphone.hpp"
#include "native_audio/native_audio.hpp"
#include "native_audio/texts.hpp"

namespace vantrel_orvane_lib::native_audio {

std::thread spawn_named_thread(const char* name, std::function<void()> body) {
  // Only the pointer is captured, so name must stay valid for the thread's whole life, as a string
  // literal does.
  return std::thread([name, body = std::move(body)] {
    // Linux keeps 15 characters of a thread's name.
    char shortened[16] = {};
    // snprintf cuts the name and still ends it with a null, where pthread_setname_np would refuse
    // a longer one: "native-audio-stream" becomes "native-audio-st".
    std::snprintf(shortened, sizeof shortened, "%s", name);
    pthread_setname_np(pthread_self(), shortened);
    // An exception leaving a thread's function would end the process through std::terminate, so it
    // is logged and the thread ends normally.
    try {
      body();
    } catch (const std::exception& e) {
      log_line(LogLevel::error, std::string(name) + " : " + e.what());
    } catch (...) {
      log_line(LogLevel::error, std::string(name) + " : exception");
    }
  });
}

void emit_message_event(shell::AppHandle& app, std::string_view event, std::string_view text) {
  nlohmann::ordered_json payload;
  payload["message"] = text;
  // The replace handler turns invalid UTF-8 into U+FFFD; the default one would make dump throw.
  app.emit(event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

NativeAudioState::NativeAudioState() : NativeAudioState(platform::system_audio_input()) {}

NativeAudioState::NativeAudioState(std::shared_ptr<platform::AudioInput> input, CaptureOptions options)
    : input_(std::move(input)),
      options_(std::move(options)),
      worker_(std::make_unique<SerialWorker>("native-audio-cmd", [](std::string_view text) {
        log_line(LogLevel::error, "native-audio-cmd : " + std::string(text));
      })) {}

// The worker goes first because its jobs use this object; stop_capture then joins the threads that
// a queued start may have left.
NativeAudioState::~NativeAudioState() {
  worker_.reset();  // the queued commands run first
  (void)stop_capture(*this);
}

void NativeAudioState::post(std::function<void()> job) { worker_->post(std::move(job)); }

bool NativeAudioState::has_session() {
  std::lock_guard lock(session_mutex_);
  return session_.has_value();
}

// Empty when there is no session, which held_by_another reads as nobody holding the capture.
std::string NativeAudioState::holder() {
  std::lock_guard lock(session_mutex_);
  return session_ ? holder_ : std::string();
}

// Clears running before joining, since the emitter loop ends only on that flag or a closed
// microphone channel. The joins happen under session_mutex_, so has_session and holder wait until
// the threads are gone. Without a session it just resets the flags, so calling it twice does no
// harm.
Result<void> stop_capture(NativeAudioState& state) {
  state.running->store(false);
  state.computer_sound->store(false);
  {
    std::lock_guard lock(state.session_mutex_);
    state.holder_.clear();
    // A plain move would leave the optional engaged with emptied threads; the exchange makes
    // has_session report false.
    if (auto session = std::exchange(state.session_, std::nullopt)) {
      if (session->stream_thread.joinable()) session->stream_thread.join();
      if (session->system_audio_thread && session->system_audio_thread->joinable())
        session->system_audio_thread->join();
      if (session->emit_thread.joinable()) session->emit_thread.join();
    }
  }
  // Reset only after the joins: the emitter reads this flag once more at its end, and would
  // otherwise flush its remainder during a pause.
  state.paused->store(false);
  return {};
}

// Opens the microphone, then the computer's sound if asked for, then starts the emitter. A failure
// of the microphone or of the emitter thread fails the whole start, while missing computer sound
// only emits a warning and the capture goes on with the microphone alone.
Result<void> start_native_capture(shell::AppHandle& app, NativeAudioState& state,
                                  const std::optional<std::string>& device_name, bool capture_system_audio) {
  if (auto stopped = stop_capture(state); !stopped) return stopped;
  // Must be set before the emitter starts, as its loop would end at once on false.
  state.running->store(true);
  state.paused->store(false);

  auto [mic_tx, mic_rx] = MicChannel::make();
  // Brings back one answer from the stream thread: the microphone's sample rate, or an error text.
  std::promise<OpenReport> report;
  auto opened = report.get_future();
  auto dropped = std::make_shared<std::atomic<std::uint64_t>>(0);
  const auto& spawn = state.options_.spawn;

  std::thread stream_thread;
  try {
    // spawn_named_thread takes a std::function, which has to be copyable, while the sender and the
    // promise can only be moved; the shared_ptr makes the lambda copyable.
    stream_thread =
        spawn("native-audio-stream",
              [input = state.input_, args = std::make_shared<MicrophoneArgs>(MicrophoneArgs{
                                         device_name, app, state.running, std::move(mic_tx), std::move(report),
                                         dropped})]() mutable { run_native_capture(*input, std::move(*args)); });
  } catch (const std::system_error& e) {
    state.running->store(false);
    return Error{std::string(texts::kStreamThreadPrefix) + e.code().message()};
  }

  // Joins the stream thread before returning the error, so a failed start leaves no thread behind,
  // though the call may then last longer than open_timeout.
  auto abandon = [&](std::string error) {
    state.running->store(false);
    if (stream_thread.joinable()) stream_thread.join();
    return Result<void>(Error{std::move(error)});
  };

  std::uint32_t mic_rate = 0;
  if (opened.wait_for(state.options_.open_timeout) != std::future_status::ready)
    return abandon(std::string(texts::kOpenTimeout));
  try {
    auto outcome = opened.get();
    if (auto* error = std::get_if<std::string>(&outcome)) return abandon(std::move(*error));
    mic_rate = std::get<std::uint32_t>(outcome);
  } catch (const std::future_error&) {  // the thread ended without a word
    return abandon(std::string(texts::kOpenTimeout));
  }

  std::optional<std::thread> system_audio_thread;
  std::optional<LoopbackChannel::Receiver> loopback;
  if (capture_system_audio) {
    auto [sys_tx, sys_rx] = LoopbackChannel::make();
    // Shared by every copy of the handler, so repeated failures clear the recording flag each time
    // but warn once.
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto report_unavailable = [&app, once, recording = state.computer_sound](const std::string& text) {
      recording->store(false);
      if (once->exchange(true)) return;
      log_line(LogLevel::warn, texts::log_loopback_unavailable(text));
      emit_message_event(app, "native-audio-warning", text);
    };
    // Stays empty when no system_audio function is set; the message then carries no detail in
    // parentheses.
    std::string failure;
    if (state.options_.system_audio) {
      // Before the thread starts, so that a failure it reports at once is not overwritten.
      state.computer_sound->store(true);
      try {
        auto started = state.options_.system_audio(
            SystemAudioStart{app, std::move(sys_tx), state.running, std::move(report_unavailable)});
        if (started.ok())
          system_audio_thread = std::move(started.value());
        else
          failure = started.error().text;
      } catch (const std::system_error& e) {
        failure = e.code().message();
      }
    }
    if (system_audio_thread) {
      log_line(LogLevel::info, texts::kLogLoopbackStarted);
      // A filled loopback is what makes audio_emitter_loop mix two sources; left empty, it runs
      // with the microphone alone.
      loopback = std::move(sys_rx);
    } else {
      state.computer_sound->store(false);
      std::string message(texts::kScreenCapturePermission);
      if (!failure.empty()) message += " (" + failure + ")";
      log_line(LogLevel::warn, texts::log_loopback_unavailable(message));
      emit_message_event(app, "native-audio-warning", message);
    }
  }

  std::thread emit_thread;
  try {
    emit_thread =
        spawn("native-audio-emit", [args = std::make_shared<EmitterArgs>(EmitterArgs{
                                        app, std::move(mic_rx), std::move(loopback), state.running, state.paused,
                                        dropped, mic_rate})]() mutable { audio_emitter_loop(std::move(*args)); });
  } catch (const std::system_error& e) {
    state.running->store(false);
    state.computer_sound->store(false);
    // Both earlier threads have to be joined before this return, because destroying a joinable
    // std::thread terminates the process.
    if (stream_thread.joinable()) stream_thread.join();
    if (system_audio_thread && system_audio_thread->joinable()) system_audio_thread->join();
    return Error{std::string(texts::kEmitThreadPrefix) + e.code().message()};
  }

  std::lock_guard lock(state.session_mutex_);
  // Only a start that raced this one can have left a session here; its threads run until the
  // next stop, as they would have anyway.
  if (state.session_) {
    // Assigning over a joinable std::thread would also terminate the process, hence the detach
    // before the session is replaced.
    state.session_->stream_thread.detach();
    if (state.session_->system_audio_thread) state.session_->system_audio_thread->detach();
    state.session_->emit_thread.detach();
  }
  state.session_ = CaptureSession{std::move(stream_thread), std::move(system_audio_thread), std::move(emit_thread)};
  return {};
}

// The threads keep running during a pause: the emitter still takes blocks but discards them, and a
// partly filled chunk waits for the resume.
void pause_native_capture(NativeAudioState& state) { state.paused->store(true); }
void resume_native_capture(NativeAudioState& state) { state.paused->store(false); }

// Returns true if the stop finished by the deadline. On false the job may still be queued or
// running and it uses state, so state must stay alive. A start queued earlier runs first and is
// then stopped by this job.
bool stop_capture_before_exit(NativeAudioState& state, std::chrono::steady_clock::time_point deadline) {
  // The capture threads wind down at once; the worker then joins them.
  state.running->store(false);
  // Shared with the job, which may set the value after this function has given up and returned.
  auto done = std::make_shared<std::promise<void>>();
  auto stopped = done->get_future();
  state.post([&state, done] {
    (void)stop_capture(state);
    done->set_value();
  });
  return stopped.wait_until(deadline) == std::future_status::ready;
}

namespace {
template <class Body>
void queue(NativeAudioState& state, dispatch::Reply<void> reply, Body body) {
  state.post(dispatch::answering_job(std::move(reply), std::move(body)));
}
}  // namespace

namespace {
// Whether a capture runs for a window other than `window`. Read on the worker, which alone
// starts and stops captures, so the answer holds until the job ends.
bool held_by_another(NativeAudioState& state, const std::string& window) {
  const std::string holder = state.holder();
  return !holder.empty() && holder != window;
}
}  // namespace

void start_native_capture_command(shell::AppHandle& app, NativeAudioState& state, std::string window,
                                  std::optional<std::string> device_name, bool capture_system_audio,
                                  dispatch::Reply<void> reply) {
  queue(state, std::move(reply),
        [&app, &state, window = std::move(window), device_name = std::move(device_name), capture_system_audio] {
          // The holding window itself may start again; start_native_capture then ends its running
          // capture first.
          if (held_by_another(state, window)) return Result<void>(Error{std::string(texts::kHeldByAnotherWindow)});
          auto started = start_native_capture(app, state, device_name, capture_system_audio);
          if (started.ok()) {
            // The stop inside the start has cleared holder_, so the window is recorded afterwards
            // and only on success; a failed start leaves no holder.
            std::lock_guard lock(state.session_mutex_);
            state.holder_ = window;
          }
          return started;
        });
}

void stop_native_capture_command(NativeAudioState& state, std::string window, dispatch::Reply<void> reply) {
  queue(state, std::move(reply), [&state, window = std::move(window)] {
    // A stop from a window that does not hold the capture is answered as a success and changes
    // nothing.
    if (held_by_another(state, window)) return Result<void>();
    return stop_capture(state);
  });
}

// Skips the holder check: the capture ends whichever window started it.
void stop_capture_for_lost_pages(NativeAudioState& state) {
  state.post([&state] { (void)stop_capture(state); });
}

void stop_capture_of_reloaded_page(NativeAudioState& state, std::string window) {
  state.post([&state, window = std::move(window)] {
    // Compares for equality instead of using held_by_another, which would also let a window
    // through when nobody holds the capture.
    if (state.holder() == window) (void)stop_capture(state);
  });
}

void pause_native_capture_command(NativeAudioState& state, std::string window, dispatch::Reply<void> reply) {
  queue(state, std::move(reply), [&state, window = std::move(window)] {
    // Without a capture the flag is still set, but start_native_capture clears it, so a new
    // capture begins unpaused.
    if (!held_by_another(state, window)) pause_native_capture(state);
    return Result<void>();
  });
}

void resume_native_capture_command(NativeAudioState& state, std::string window, dispatch::Reply<void> reply) {
  queue(state, std::move(reply), [&state, window = std::move(window)] {
    if (!held_by_another(state, window)) resume_native_capture(state);
    return Result<void>();
  });
}

}  // namespace vantrel_orvane_lib::native_audio
