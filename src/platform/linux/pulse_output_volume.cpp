// The output volume facility on libpulse: the default sink's channel volumes and mute flag,
// set back by the sink's name. Every server operation is bounded.
#include <pulse/pulseaudio.h>

#include <memory>
#include <mutex>
#include <optional>

#include "platform/linux/pulse_connection.hpp"
#include "platform/output_volume.hpp"

namespace vantrel_orvane_lib::platform {

namespace {

using linux_impl::PulseConnection;

// Reads and changes the volume and mute state of an output through a connection kept between
// calls. Each public operation takes the mutex, obtains a live connection, then holds the loop's
// lock while it sends a request and waits for the callback's answer. The time limit applies to
// each wait, not to the whole operation: read_default() on a new connection can wait three times,
// so about 6 seconds.
constexpr pa_usec_t kStepTimeout = 2 * PA_USEC_PER_SEC;

// What one operation's callback reports, under the loop's lock.
struct Outcome {
  PulseConnection* connection;
  int success = 0;
};

// The operation ends normally even when the server refuses the change; only this flag tells, and
// change() checks it after run().
void on_success(pa_context*, int success, void* userdata) {
  auto* outcome = static_cast<Outcome*>(userdata);
  outcome->success = success;
  outcome->connection->signal();
}

class PulseOutputVolume : public OutputVolume {
 public:
  Result<OutputState> read_default() override {
    // Held to the end, because another call to connect() could destroy the connection this one is
    // using.
    std::lock_guard guard(mutex_);
    auto* connection = connect();
    if (!connection->ready()) return Error{connection->error()};
    PulseConnection::Lock lock(*connection);

    auto defaults = connection->defaults();
    if (!defaults) return failure(*connection);
    if (defaults->sink.empty()) return Error{pa_strerror(PA_ERR_NOENTITY)};

    struct SinkQuery {
      PulseConnection* connection;
      // Stays empty when no sink is reported, which differs from a sink whose values are zero.
      std::optional<OutputState> state;
    } sink{connection, std::nullopt};
    auto* op = pa_context_get_sink_info_by_name(
        connection->context(), defaults->sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
          auto* query = static_cast<SinkQuery*>(userdata);
          if (eol == 0 && info) {
            OutputState state;
            state.sink = info->name ? info->name : "";
            // Only the first entries of the fixed array are in use: a stereo sink copies two.
            state.channels.assign(info->volume.values, info->volume.values + info->volume.channels);
            state.muted = info->mute != 0;
            // The value that stands for 100%, so callers can scale channels without knowing
            // libpulse.
            state.normal = PA_VOLUME_NORM;
            query->state = std::move(state);
          }
          if (eol != 0) query->connection->signal();
        },
        &sink);
    // run() has already released the operation; failure() only compares the pointer with null and
    // must not use it otherwise.
    if (!connection->run(op)) return failure(*connection, op);
    // The sink may have gone between the two requests.
    if (!sink.state) return Error{pa_strerror(PA_ERR_NOENTITY)};
    return std::move(*sink.state);
  }

  Result<void> set_volume(const std::string& sink, const std::vector<std::uint32_t>& channels) override {
    // Checked before the loop below, which would otherwise write past the fixed array in
    // pa_cvolume.
    if (channels.empty() || channels.size() > PA_CHANNELS_MAX) return Error{pa_strerror(PA_ERR_INVALID)};
    pa_cvolume volume{};
    volume.channels = static_cast<std::uint8_t>(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) volume.values[i] = channels[i];
    if (!pa_cvolume_valid(&volume)) return Error{pa_strerror(PA_ERR_INVALID)};
    // Capturing by reference works because change() calls the function before it returns.
    return change([&](pa_context* context, Outcome* outcome) {
      return pa_context_set_sink_volume_by_name(context, sink.c_str(), &volume, on_success, outcome);
    });
  }

  Result<void> set_muted(const std::string& sink, bool muted) override {
    return change([&](pa_context* context, Outcome* outcome) {
      return pa_context_set_sink_mute_by_name(context, sink.c_str(), muted ? 1 : 0, on_success, outcome);
    });
  }

 private:
  // The connection, made again when the server went away since the last call.
  PulseConnection* connect() {
    bool usable = false;
    if (connection_) {
      // This lock must end before the reset below, which stops and frees the loop it belongs to.
      PulseConnection::Lock lock(*connection_);
      usable = connection_->connected();
    }
    if (!usable) {
      connection_.reset();
      // The constructor reports failure through ready(), which callers check. A failed connection
      // is not usable, so the next call tries afresh.
      connection_ = std::make_unique<PulseConnection>(kStepTimeout);
    }
    return connection_.get();
  }

  // Locked. The text of an operation that did not end well: a timeout, or the server's error.
  static Error failure(PulseConnection& connection, pa_operation* op) {
    // A null operation means the request could not even be started, so the context holds the
    // reason.
    if (!op) return Error{connection.last_error()};
    return failure(connection);
  }
  static Error failure(PulseConnection& connection) {
    // A lost server is tested first, since it also ends the wait; with the context still
    // connected, the failure is reported as a timeout.
    if (!connection.connected()) return Error{connection.last_error()};
    return Error{pa_strerror(PA_ERR_TIMEOUT)};
  }

  // Shared path of both setters: the function passed in starts the request and returns its
  // operation, with the outcome as the callback's user data.
  template <class Start>
  Result<void> change(Start start) {
    std::lock_guard guard(mutex_);
    auto* connection = connect();
    if (!connection->ready()) return Error{connection->error()};
    PulseConnection::Lock lock(*connection);
    Outcome outcome{connection};
    pa_operation* op = start(connection->context(), &outcome);
    if (!connection->run(op)) return failure(*connection, op);
    // The server answered but refused, for example because no sink has that name.
    if (!outcome.success) return Error{connection->last_error()};
    return {};
  }

  std::mutex mutex_;
  // Touched only with the mutex held; empty until the first operation.
  std::unique_ptr<PulseConnection> connection_;
};

}  // namespace

std::unique_ptr<OutputVolume> make_output_volume() { return std::make_unique<PulseOutputVolume>(); }

}  // namespace vantrel_orvane_lib::platform
