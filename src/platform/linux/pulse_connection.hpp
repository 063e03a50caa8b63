#pragma once

// One libpulse context on its own threaded main loop, shared by the sound facilities. Methods
// marked "locked" expect the loop's lock (PulseConnection::Lock).
#include <pulse/pulseaudio.h>

#include <functional>
#include <optional>
#include <string>

namespace vantrel_orvane_lib::platform::linux_impl {

constexpr pa_usec_t kOperationTimeout = 5 * PA_USEC_PER_SEC;

class PulseConnection {
 public:
  // Every wait of this connection, its connection included, ends after `timeout`.
  explicit PulseConnection(pa_usec_t timeout = kOperationTimeout) : timeout_(timeout) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
      error_ = "pa_threaded_mainloop_new failed";
      return;
    }
    pa_threaded_mainloop_set_name(loop_, "orvane-pulse");
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Vantrel Orvane");
    if (!context_) {
      error_ = "pa_context_new failed";
      return;
    }
    pa_context_set_state_callback(context_, &PulseConnection::on_context_state, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      error_ = pa_strerror(pa_context_errno(context_));
      return;
    }
    if (pa_threaded_mainloop_start(loop_) < 0) {
      error_ = "pa_threaded_mainloop_start failed";
      return;
    }
    started_ = true;
    Lock lock(*this);
    const bool settled = wait([this] {
      const auto s = pa_context_get_state(context_);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!settled)
      error_ = "connection to the sound server timed out";
    else if (pa_context_get_state(context_) != PA_CONTEXT_READY)
      error_ = pa_strerror(pa_context_errno(context_));
  }

  ~PulseConnection() {
    if (started_) pa_threaded_mainloop_stop(loop_);
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
  }
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  struct Lock {
    explicit Lock(PulseConnection& c) : loop(c.loop_) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    pa_threaded_mainloop* loop;
  };

  bool ready() const { return error_.empty(); }
  // Locked. Whether the context still talks to the server (it fails for good when the server
  // goes away).
  bool connected() { return ready() && pa_context_get_state(context_) == PA_CONTEXT_READY; }
  const std::string& error() const { return error_; }
  pa_context* context() { return context_; }
  std::string last_error() { return pa_strerror(pa_context_errno(context_)); }
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

  // Locked. Waits until `done` holds, the context fails, or the time runs out.
  bool wait(const std::function<bool()>& done) {
    struct Timer {
      PulseConnection* self;
      bool expired = false;
    } timer{this};
    pa_time_event* event = pa_context_rttime_new(
        context_, pa_rtclock_now() + timeout_,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
          auto* t = static_cast<Timer*>(userdata);
          t->expired = true;
          t->self->signal();
        },
        &timer);
    while (!done() && !timer.expired) pa_threaded_mainloop_wait(loop_);
    if (event) pa_threaded_mainloop_get_api(loop_)->time_free(event);
    return done();
  }

  // Locked. Runs an introspection call and waits for its end.
  bool run(pa_operation* op) {
    if (!op) return false;
    const bool finished = wait([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    if (!finished) pa_operation_cancel(op);
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return finished && done;
  }

  struct Defaults {
    std::string sink;
    std::string source;
  };

  // Locked. The server's default output and input (empty names when it has none); nothing when
  // it did not answer.
  std::optional<Defaults> defaults() {
    struct Query {
      PulseConnection* connection;
      Defaults names;
    } q{this, {}};
    auto* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* userdata) {
          auto* query = static_cast<Query*>(userdata);
          if (info && info->default_sink_name) query->names.sink = info->default_sink_name;
          if (info && info->default_source_name) query->names.source = info->default_source_name;
          query->connection->signal();
        },
        &q);
    if (!run(op)) return std::nullopt;
    return q.names;
  }

 private:
  static void on_context_state(pa_context*, void* userdata) { static_cast<PulseConnection*>(userdata)->signal(); }

  pa_usec_t timeout_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool started_ = false;
  std::string error_;
};

}  // namespace vantrel_orvane_lib::platform::linux_impl
