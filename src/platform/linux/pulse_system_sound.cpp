// The computer's sound on libpulse: a record stream on the default sink's monitor, moved to the
// new default's monitor when the default output changes (a headset plugged in).
#include <pulse/pulseaudio.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/pulse_connection.hpp"
#include "platform/system_sound.hpp"

namespace vantrel_orvane_lib::platform {

namespace {

using linux_impl::PulseConnection;

// The requested fragment length. 10 ms at 48000 Hz is 480 frames, and a frame of two 4-byte floats
// is 8 bytes, so `fragsize` comes out as 3840 bytes.
constexpr pa_usec_t kFragment = 10 * PA_USEC_PER_MSEC;
constexpr std::uint32_t kRate = 48000;
constexpr std::uint8_t kChannels = 2;

// Falls back to F32 because that is what `start` requests; the integer kinds matter if the stream
// reports another format.
SoundSampleKind kind_of(pa_sample_format_t format) {
  switch (format) {
    case PA_SAMPLE_S16LE: return SoundSampleKind::I16;
    case PA_SAMPLE_S32LE: return SoundSampleKind::I32;
    default: return SoundSampleKind::F32;
  }
}

// One live recording. Its address is handed to libpulse as callback userdata, so the object has to
// stay in place until the destructor has cleared the callbacks.
class PulseRecording : public SystemSoundRecording {
 public:
  PulseRecording(std::shared_ptr<PulseConnection> connection, SystemSoundCallbacks callbacks)
      : connection_(std::move(connection)), callbacks_(std::move(callbacks)) {}

  ~PulseRecording() override {
    // Held for the whole teardown. The callbacks are cleared before the disconnect, so the state
    // change it causes does not call back into an object being destroyed.
    PulseConnection::Lock lock(*connection_);
    pa_context_set_subscribe_callback(connection_->context(), nullptr, nullptr);
    // Null when `start` failed before making a stream; there is nothing more to undo.
    if (!stream_) return;
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  // A copy would release the same `stream_` a second time, and the callbacks would still point at
  // the first object.
  PulseRecording(const PulseRecording&) = delete;
  PulseRecording& operator=(const PulseRecording&) = delete;

  // Locked by the caller.
  std::optional<SystemSoundError> start() {
    auto sink = default_sink();
    if (!sink) return SystemSoundError{SystemSoundFailure::unavailable, connection_->last_error()};
    if (sink->empty()) return SystemSoundError{SystemSoundFailure::no_output, "no default sink"};
    // Kept so that `on_server_event` can tell a real change of default from other server events.
    sink_ = *sink;

    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
    stream_ = pa_stream_new(connection_->context(), "Son de l’ordinateur", &spec, nullptr);
    if (!stream_) return unavailable();
    // Both callbacks are in place before the connect, so `on_state` can signal the first state
    // changes to the wait below.
    pa_stream_set_state_callback(stream_, &PulseRecording::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseRecording::on_read, this);
    pa_buffer_attr attr{};
    // All ones leaves a field to the server. For a record stream `fragsize` is the one that sets
    // how much arrives at a time.
    attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &spec));
    // PulseAudio names a sink's monitor source after the sink: "usb" is recorded through
    // "usb.monitor".
    const std::string monitor = sink_ + ".monitor";
    if (pa_stream_connect_record(stream_, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) return unavailable();
    // Ends on success or on a failed or terminated stream, so a refusal is reported at once
    // instead of after the time limit.
    const bool settled = connection_->wait([this] {
      const auto s = pa_stream_get_state(stream_);
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    if (!settled) return SystemSoundError{SystemSoundFailure::unavailable, "timed out"};
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return unavailable();
    const pa_sample_spec* actual = pa_stream_get_sample_spec(stream_);
    format_ = SoundFormat{kind_of(actual->format), actual->channels, true, static_cast<double>(actual->rate)};
    // Set last: a failure before this point is returned by `start`, and a later one goes to
    // `on_failure`.
    ready_ = true;

    pa_context_set_subscribe_callback(connection_->context(), &PulseRecording::on_server_event, this);
    pa_operation* op = pa_context_subscribe(connection_->context(), PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
    // Gives up our handle; the request itself goes on. Without an operation the recording still
    // runs.
    if (op) pa_operation_unref(op);
    return std::nullopt;
  }

 private:
  SystemSoundError unavailable() { return {SystemSoundFailure::unavailable, connection_->last_error()}; }

  // Locked. Empty when the server has no default sink; nothing when it did not answer.
  std::optional<std::string> default_sink() {
    auto defaults = connection_->defaults();
    if (!defaults) return std::nullopt;
    return std::move(defaults->sink);
  }

  // The default output may have changed: follow it without waiting (we run on the loop).
  static void on_server_event(pa_context* context, pa_subscription_event_type_t, std::uint32_t, void* userdata) {
    // The event does not name the new default, so it is asked for, and the answer is handled in
    // the lambda.
    pa_operation* op = pa_context_get_server_info(
        context,
        [](pa_context* c, const pa_server_info* info, void* self) {
          auto* recording = static_cast<PulseRecording*>(self);
          if (!info || !info->default_sink_name || !*info->default_sink_name) return;
          // Server events also come for other changes; an unchanged name needs no move.
          if (recording->sink_ == info->default_sink_name || !recording->stream_) return;
          recording->sink_ = info->default_sink_name;
          const std::string monitor = recording->sink_ + ".monitor";
          // Moves the existing stream rather than opening another, so its callbacks and `format_`
          // stay valid.
          pa_operation* move = pa_context_move_source_output_by_name(c, pa_stream_get_index(recording->stream_),
                                                                     monitor.c_str(), nullptr, nullptr);
          if (move) pa_operation_unref(move);
        },
        userdata);
    if (op) pa_operation_unref(op);
  }

  static void on_state(pa_stream* s, void* userdata) {
    auto* self = static_cast<PulseRecording*>(userdata);
    self->connection_->signal();
    if (self->ready_ && pa_stream_get_state(s) == PA_STREAM_FAILED && self->callbacks_.on_failure)
      self->callbacks_.on_failure(
          SystemSoundError{SystemSoundFailure::unavailable, pa_strerror(pa_context_errno(pa_stream_get_context(s)))});
  }

  static void on_read(pa_stream* s, std::size_t, void* userdata) {
    auto* self = static_cast<PulseRecording*>(userdata);
    // One callback may stand for several fragments, so the buffer is read until it is empty.
    for (;;) {
      const void* data = nullptr;
      std::size_t bytes = 0;
      // Zero bytes means an empty buffer, which must not be dropped. A hole has a size but no
      // data, and does need the drop below.
      if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
      // A hole (data absent) is dropped: nothing was played there.
      if (data && self->callbacks_.on_fragment)
        self->callbacks_.on_fragment(std::span(static_cast<const std::byte*>(data), bytes), self->format_);
      // Without this the next peek would return the same fragment again.
      pa_stream_drop(s);
    }
  }

  // Released after the destructor body, so the connection outlives the stream made on it.
  std::shared_ptr<PulseConnection> connection_;
  SystemSoundCallbacks callbacks_;
  pa_stream* stream_ = nullptr;
  std::string sink_;
  SoundFormat format_;
  bool ready_ = false;
};

class PulseSystemSound : public SystemSound {
 public:
  std::variant<std::unique_ptr<SystemSoundRecording>, SystemSoundError> record(
      SystemSoundCallbacks callbacks) override {
    auto connection = std::make_shared<PulseConnection>();
    if (!connection->ready()) return SystemSoundError{SystemSoundFailure::unavailable, connection->error()};
    auto recording = std::make_unique<PulseRecording>(connection, std::move(callbacks));
    std::optional<SystemSoundError> error;
    {
      // The block ends the lock before the error return, where the recording is destroyed and its
      // destructor takes the lock itself.
      PulseConnection::Lock lock(*connection);
      error = recording->start();
    }
    if (error) return *error;
    return std::unique_ptr<SystemSoundRecording>(std::move(recording));
  }
};

}  // namespace

std::shared_ptr<SystemSound> system_sound() { return std::make_shared<PulseSystemSound>(); }

}  // namespace vantrel_orvane_lib::platform
