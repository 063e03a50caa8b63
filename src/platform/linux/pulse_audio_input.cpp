// The audio-input facility on libpulse, with a threaded main loop. Works on PulseAudio and on
// PipeWire through pipewire-pulse. A source's description is the device name; monitors of
// outputs are not microphones and are never listed.
#include <pulse/pulseaudio.h>

#include <mutex>

#include "platform/audio_input.hpp"
#include "platform/linux/pulse_connection.hpp"

namespace vantrel_orvane_lib::platform {

namespace {

using linux_impl::PulseConnection;

// Captures microphone sound by asking the server for its sources and opening record streams on
// them. A host owns the connection and shares it with its streams, so a stream can outlive the
// host. Requests start on the caller's thread under the loop's lock; answers arrive on the loop's
// thread, which fills a structure on the waiting caller's stack and signals. A stream is connected
// first and delivers sound only after play(), through callbacks on the loop's thread.
constexpr pa_usec_t kFragment = 10 * PA_USEC_PER_MSEC;  // about what other systems give by default

struct SourceInfo {
  InputDevice device;
  pa_sample_spec spec{};
  bool monitor = false;
};

// Copies everything out, since libpulse's structure and its strings last only for the duration of
// the callback.
SourceInfo to_source(const pa_source_info& info) {
  SourceInfo s;
  s.device.id = info.name ? info.name : "";
  // An empty description counts as missing, so the device still gets a readable label from its
  // name.
  if (info.description && *info.description)
    s.device.name = info.description;
  else if (info.name)
    s.device.name = info.name;
  s.device.input_channels = info.sample_spec.channels;
  s.spec = info.sample_spec;
  // For a monitor this field holds the index of the sink it listens to; a real input has
  // PA_INVALID_INDEX.
  s.monitor = info.monitor_of_sink != PA_INVALID_INDEX;
  return s;
}

struct SourceQuery {
  PulseConnection* connection;
  std::vector<SourceInfo> sources;
};

// Called once for each source with eol at 0, then a last time without a source: two sources make
// three calls. A negative eol reports an error, such as an unknown name, so the waiter is woken
// for any non-zero value.
void collect_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* q = static_cast<SourceQuery*>(userdata);
  if (eol == 0 && info) q->sources.push_back(to_source(*info));
  if (eol != 0) q->connection->signal();
}

// The server converts any source format; we ask for what the stream handlers read natively.
SampleFormat format_of(pa_sample_format_t f) {
  // Both 16-bit byte orders give I16 because connect() requests native order. Anything else,
  // 24-bit for example, is taken as float.
  switch (f) {
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE: return SampleFormat::I16;
    default: return SampleFormat::F32;
  }
}

// The callbacks hold a raw pointer to this object, so it must stay at one address from connect()
// until the destructor has removed them.
class PulseStream : public InputStream {
 public:
  PulseStream(std::shared_ptr<PulseConnection> connection, InputCallbacks callbacks)
      : connection_(std::move(connection)), callbacks_(std::move(callbacks)) {}

  ~PulseStream() override {
    // Null when connect() was never called or gave up before creating the stream.
    if (!stream_) return;
    // libpulse forbids taking this lock on the loop's own thread, so a stream must not be
    // destroyed from inside its data or error callback.
    PulseConnection::Lock lock(*connection_);
    // Callbacks go before the disconnect, whose state change would otherwise reach an object being
    // destroyed.
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }

  // Locked by the caller. Connects corked; play() uncorks.
  std::optional<std::string> connect(const std::string& source, const StreamConfig& config) {
    pa_sample_spec spec{};
    spec.format = config.format == SampleFormat::I16 ? PA_SAMPLE_S16NE : PA_SAMPLE_FLOAT32NE;
    spec.rate = config.sample_rate;
    spec.channels = static_cast<std::uint8_t>(config.channels);
    // Rejects a zero rate or channel count, and more channels than libpulse supports.
    if (!pa_sample_spec_valid(&spec)) return std::string("invalid sample specification");
    pa_channel_map map;
    // The default layout does not exist for every channel count, so this can fail even with a
    // valid specification.
    if (!pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) return std::string("no channel map");
    stream_ = pa_stream_new(connection_->context(), "Dictée", &spec, &map);
    if (!stream_) return connection_->last_error();
    // Set before connecting so that no state change is missed by the wait below.
    pa_stream_set_state_callback(stream_, &PulseStream::on_state, this);
    pa_stream_set_read_callback(stream_, &PulseStream::on_read, this);
    pa_buffer_attr attr{};
    // The value -1 leaves the choice to the server. Only maxlength and fragsize matter for
    // recording.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    // At 48000 Hz in stereo float, 10 ms is 480 frames of 8 bytes, so 3840 bytes.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragment, &spec));
    // The chosen microphone or nothing: when it goes away the capture must say so, not move on
    // to another source.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // Success here only means the request was sent; the stream's state tells whether the server
    // accepted it.
    if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0) return connection_->last_error();
    const bool settled = connection_->wait([this] {
      const auto s = pa_stream_get_state(stream_);
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    if (!settled) return std::string("timed out");
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return connection_->last_error();
    // From here on failures go to on_error. Earlier ones are returned by connect(), so the caller
    // does not hear of them twice.
    ready_ = true;
    return std::nullopt;
  }

  Result<void> play() override {
    PulseConnection::Lock lock(*connection_);
    struct Result {
      PulseConnection* connection;
      bool done = false;
      int success = 0;
    } result{connection_.get()};
    // Zero means uncork. The answer is written into this stack frame, which is sound because run()
    // waits for it and cancels the operation on a timeout, after which the callback no longer
    // comes.
    pa_operation* op = pa_stream_cork(
        stream_, 0,
        [](pa_stream*, int success, void* userdata) {
          auto* r = static_cast<Result*>(userdata);
          r->done = true;
          r->success = success;
          r->connection->signal();
        },
        &result);
    if (!connection_->run(op) || !result.success) return Error{connection_->last_error()};
    return {};
  }

 private:
  static void on_state(pa_stream* s, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    // Wakes the wait in connect(), which checks the state again by itself.
    self->connection_->signal();
    if (self->ready_ && pa_stream_get_state(s) == PA_STREAM_FAILED && self->callbacks_.on_error)
      self->callbacks_.on_error(pa_strerror(pa_context_errno(pa_stream_get_context(s))));
  }

  // Runs on the main-loop thread for every fragment: hand it over and let it go.
  static void on_read(pa_stream* s, std::size_t, void* userdata) {
    auto* self = static_cast<PulseStream*>(userdata);
    for (;;) {
      const void* data = nullptr;
      std::size_t bytes = 0;
      // Zero bytes means the buffer is empty, and then there is nothing to drop.
      if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
      // A null pointer with a non-zero size is a hole in the recording: it is not handed over but
      // must still be dropped to move on. Otherwise the span is valid only until the drop, so
      // on_data must copy what it keeps.
      if (data && self->callbacks_.on_data)
        self->callbacks_.on_data(std::span(static_cast<const std::byte*>(data), bytes));
      pa_stream_drop(s);
    }
  }

  // Released after the destructor body, so the loop still exists while the stream is being taken
  // down.
  std::shared_ptr<PulseConnection> connection_;
  InputCallbacks callbacks_;
  pa_stream* stream_ = nullptr;
  bool ready_ = false;
};

class PulseHost : public AudioHost {
 public:
  PulseHost() : connection_(std::make_shared<PulseConnection>()) {}

  Result<std::vector<InputDevice>> input_devices() override {
    // The connection's error is set while it is constructed and never cleared; trying again takes
    // a new host.
    if (!connection_->ready()) return Error{connection_->error()};
    std::vector<InputDevice> out;
    auto sources = list_sources();
    if (!sources) return Error{connection_->last_error()};
    for (auto& s : *sources)
      if (!s.monitor) out.push_back(std::move(s.device));
    return out;
  }

  std::optional<InputDevice> default_input_device() override {
    if (!connection_->ready()) return std::nullopt;
    std::string name;
    {
      PulseConnection::Lock lock(*connection_);
      auto defaults = connection_->defaults();
      if (!defaults) return std::nullopt;
      name = std::move(defaults->source);
    }
    if (name.empty()) return std::nullopt;
    auto source = source_by_name(name);
    // The server's default can be the monitor of an output, which is then reported as no
    // microphone.
    if (!source || source->monitor) return std::nullopt;
    return source->device;
  }

  Result<InputFormat> default_input_format(const InputDevice& device) override {
    if (!connection_->ready()) return Error{connection_->error()};
    auto source = source_by_name(device.id);
    if (!source) return Error{connection_->last_error()};
    // A 24-bit stereo source at 48000 Hz is reported as 48000, 2 and F32.
    return InputFormat{static_cast<double>(source->spec.rate), source->spec.channels, format_of(source->spec.format)};
  }

  Result<std::unique_ptr<InputStream>> build_input_stream(const InputDevice& device, const StreamConfig& config,
                                                          InputCallbacks callbacks) override {
    if (!connection_->ready()) return Error{connection_->error()};
    // connect() treats everything but I16 as float, so another format would deliver samples the
    // caller misreads.
    if (config.format != SampleFormat::F32 && config.format != SampleFormat::I16)
      return Error{"sample format not supported by the sound server"};
    auto stream = std::make_unique<PulseStream>(connection_, std::move(callbacks));
    // Declared outside the block so the lock is released before an error return destroys the
    // stream, whose destructor takes it again.
    std::optional<std::string> error;
    {
      PulseConnection::Lock lock(*connection_);
      error = stream->connect(device.id, config);
    }
    if (error) return Error{*error};
    return std::unique_ptr<InputStream>(std::move(stream));
  }

 private:
  std::optional<std::vector<SourceInfo>> list_sources() {
    PulseConnection::Lock lock(*connection_);
    SourceQuery q{connection_.get(), {}};
    if (!connection_->run(pa_context_get_source_info_list(connection_->context(), collect_source, &q)))
      return std::nullopt;
    return std::move(q.sources);
  }

  std::optional<SourceInfo> source_by_name(const std::string& name) {
    PulseConnection::Lock lock(*connection_);
    SourceQuery q{connection_.get(), {}};
    // An unknown name can complete the operation without any source, hence the separate test for
    // an empty result.
    if (!connection_->run(
            pa_context_get_source_info_by_name(connection_->context(), name.c_str(), collect_source, &q)) ||
        q.sources.empty())
      return std::nullopt;
    return std::move(q.sources.front());
  }

  std::shared_ptr<PulseConnection> connection_;
};

class PulseAudioInput : public AudioInput {
 public:
  // Blocks until the server answers or the connection's time runs out. A failure is not reported
  // here but by the host's methods.
  std::unique_ptr<AudioHost> connect() override { return std::make_unique<PulseHost>(); }
};

}  // namespace

std::shared_ptr<AudioInput> system_audio_input() { return std::make_shared<PulseAudioInput>(); }

}  // namespace vantrel_orvane_lib::platform
