// The SpeechMike listener in real time on the fake HID facility (bench/speechmike.sh runs it):
//   orvane_speechmike_bench latency K N   a device with K collections, N button reports on
//                                         the last one 100 ms apart; prints the delay from a
//                                         report's time to its `speechmike-input` event
//   orvane_speechmike_bench cpu scanning S   S seconds with no device; prints the CPU time
//   orvane_speechmike_bench cpu connected S  S seconds connected, no report
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_app_handle.hpp"
#include "platform/fake/fake_hid.hpp"
#include "speechmike/listener.hpp"
#include "speechmike/speechmike.hpp"

namespace sm = vantrel_orvane_lib::speechmike;
namespace fake = vantrel_orvane_lib::fake;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Records when each report's event left the listener.
class TimedApp final : public fake::FakeAppHandle {
 public:
  // Called on the listener's thread. The time is taken before the base class handles the event, so
  // that work doesn't count as delay.
  void emit(std::string_view event, std::string payload_json) override {
    if (event == "speechmike-input") {
      std::lock_guard lock(mutex_);
      times_.push_back(Clock::now());
    }
    fake::FakeAppHandle::emit(event, std::move(payload_json));
  }
  // Returns a copy made under the lock, so the caller can walk it without holding the mutex.
  std::vector<Clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  std::mutex mutex_;
  std::vector<Clock::time_point> times_;
};

// User and system time of the whole process, all threads together. The main thread sleeps during a
// measurement, so the difference of two readings is close to the listener's own cost.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Owns all that the listener's thread uses. The thread holds a pointer to this object, so it must
// stay in place, and finish() must run before it is destroyed: destroying a joinable std::thread
// ends the program. clock is declared before hid because hid is built from it.
struct Run {
  std::shared_ptr<fake::RealHidClock> clock = std::make_shared<fake::RealHidClock>();
  std::shared_ptr<fake::FakeHid> hid = std::make_shared<fake::FakeHid>(clock);
  TimedApp app;
  std::atomic<bool> stop{false};
  std::thread thread;

  void start() {
    sm::ListenerEnv env;
    env.hid = hid;
    env.stop = [this] { return stop.load(); };
    auto [sender, receiver] = sm::CommandChannel::open();
    // env is copied and the receiver moved into the thread, as both are locals that end with
    // start(). The lambda is mutable so that it can move the receiver on.
    thread = std::thread([this, env, rx = std::move(receiver)]() mutable {
      sm::speechmike_listener(app, std::make_shared<sm::Locked<sm::SpeechMikeConnection>>(),
                              std::make_shared<sm::Locked<sm::SpeechMikeDiagnostics>>(), std::move(rx), env);
    });
  }
  void finish() {
    // The flag must be set before the join, as the listener learns through env.stop that it should
    // end.
    stop = true;
    thread.join();
  }
};

// The first collection alone gets non-zero usage values; the others differ only in their path.
// With 3 collections the paths run from /dev/hidraw0 to /dev/hidraw2.
fake::FakeHidModel device(int collections) {
  fake::FakeHidModel model{0x0911, 0x0C1C, "SpeechMike", {}, std::nullopt};
  for (int i = 0; i < collections; ++i)
    model.collections.push_back({"/dev/hidraw" + std::to_string(i), static_cast<std::uint16_t>(i == 0 ? 0xFFA0 : 0),
                                 static_cast<std::uint16_t>(i == 0 ? 1 : 0)});
  return model;
}

int latency(int collections, int reports) {
  Run run;
  run.hid->plug("mike", device(collections));
  // The last collection's path, matching the numbering in device().
  const std::string path = "/dev/hidraw" + std::to_string(collections - 1);
  const milliseconds first{500};
  // All reports are queued before the listener starts, each with its due time: 500 ms, 600 ms, 700
  // ms and so on. i & 1 switches one byte between 0 and 1, so that two reports in a row are never
  // equal.
  for (int i = 0; i < reports; ++i)
    run.hid->report(path, {0x80, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(i & 1), 1}, first + milliseconds(100 * i));
  // The clock counts from its first reading: the listener's first call, right after this one.
  const auto origin = Clock::now() - run.clock->now();
  run.start();
  // Leaves time after the last report: with 10 reports the sleep is 2,000 ms, and the last is due
  // at 1,400 ms.
  std::this_thread::sleep_for(first + milliseconds(100 * reports) + milliseconds(500));
  run.finish();
  std::vector<double> delays;
  const auto times = run.app.times();
  // Pairs the events with the reports by position: event 3 is measured from 500 + 300 = 800 ms
  // after the origin. The delays therefore rely on one event per report, in order.
  for (std::size_t i = 0; i < times.size(); ++i) {
    const auto due = origin + first + milliseconds(100 * static_cast<long>(i));
    delays.push_back(std::chrono::duration<double, std::milli>(times[i] - due).count());
  }
  std::sort(delays.begin(), delays.end());
  // The figures below index into delays, which needs at least one entry.
  if (delays.empty()) {
    std::printf("collections %d: no report forwarded\n", collections);
    return 1;
  }
  // The p99 index is size × 99 / 100 in whole numbers: 198 of 200, but 49 of 50, which is the
  // slowest. The bound printed is 30 ms per collection, so 90 ms for three.
  std::printf("collections %d: %zu of %d reports, delay median %.1f ms, p99 %.1f ms, max %.1f ms (bound %d ms)\n",
              collections, delays.size(), reports, delays[delays.size() / 2],
              delays[std::min(delays.size() - 1, delays.size() * 99 / 100)], delays.back(), 30 * collections);
  return 0;
}

int cpu(bool connected, int seconds) {
  Run run;
  // Plugged in before the first CPU reading, so building the device isn't counted.
  if (connected) run.hid->plug("mike", device(1));
  const double before = cpu_seconds();
  run.start();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  run.finish();
  // Read after finish() has joined the thread, so the listener's start and end are included.
  const double used = cpu_seconds() - before;
  // 0.05 s used in 10 s prints as 5 ms per second and 0.5 %.
  std::printf("%s: %.2f ms of CPU per second (%.3f %%)\n", connected ? "connected" : "scanning", used * 1000 / seconds,
              used * 100 / seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "latency" && argc > 3) return latency(std::atoi(argv[2]), std::atoi(argv[3]));
  // Any word other than "connected" runs the scanning case.
  if (what == "cpu" && argc > 3) return cpu(std::string(argv[2]) == "connected", std::atoi(argv[3]));
  std::fprintf(stderr, "usage: orvane_speechmike_bench latency K N | cpu scanning|connected S\n");
  return 2;
}
