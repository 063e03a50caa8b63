/*
 * Plays a HID backend in memory from a script, with waits and timestamps taken from one clock.
 * Scripted plugs, unplugs, reports and failures pile up in a shared Core. No thread applies them:
 * creating a context, enumerating, opening, reading and writing first apply the plugs and unplugs
 * that fell due. A context lists and opens collections; the handle it returns logs writes and
 * takes queued reports. Contexts and handles share ownership of the Core and the clock, so they
 * can outlive the backend object. The Core's one mutex guards it, and is released while a read
 * sleeps and while the write observer runs.
 */
#include "platform/fake/fake_hid.hpp"

#include <algorithm>
#include <deque>
#include <thread>

namespace vantrel_orvane_lib::fake {

using std::chrono::milliseconds;

std::chrono::milliseconds VirtualHidClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void VirtualHidClock::sleep_until(milliseconds when) {
  {
    std::lock_guard lock(mutex_);
    // Taking the maximum keeps time from running backwards: at 500 ms, a wait until 300 ms leaves
    // the clock at 500.
    now_ = std::max(now_, when);
  }
  // Lets a test thread run beside a listener that would otherwise never wait.
  std::this_thread::yield();
}

std::chrono::steady_clock::time_point RealHidClock::start() const {
  // Threads may race for the first call and still agree on one origin; the members are mutable
  // because now() is const.
  std::call_once(started_, [this] { start_ = std::chrono::steady_clock::now(); });
  return start_;
}

milliseconds RealHidClock::now() const {
  // The origin must be fixed before the clock is read again. On the first call, the other order
  // could put the origin after the reading.
  const auto origin = start();
  return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - origin);
}

void RealHidClock::sleep_until(milliseconds when) { std::this_thread::sleep_until(start() + when); }

namespace {

constexpr std::string_view kGone = "device disconnected";

bool is_mode_switch(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x00 && bytes[1] == 0x0D;
}

}  // namespace

struct FakeHid::Core {
  struct Device {
    FakeHidModel model;
    bool plugged = false;
    std::uint64_t generation = 0;  // a new one at every plug: old handles stay dead
    // Set by a mode-switch write, used up by the next context that is created, and dropped by a
    // new plug.
    bool switch_pending = false;
  };
  struct Timed {
    milliseconds at;
    std::string name;
    std::optional<FakeHidModel> plug;  // none: unplug
  };
  struct Report {
    milliseconds at;
    std::vector<std::uint8_t> bytes;
  };
  struct Failure {
    HidOp op;
    std::string path;
    std::string text;
    int times;
    milliseconds from;
  };

  std::mutex mutex;
  std::vector<std::string> order;  // enumeration order: first plug first
  std::map<std::string, Device> devices;
  std::vector<Timed> timeline;
  // Each queue is sorted by time. It belongs to the path and not to a handle, so handles on the
  // same path share it, a report goes to just one of them, and unread reports survive an unplug.
  std::map<std::string, std::deque<Report>> reports;
  std::vector<Failure> failures;
  std::vector<Write> writes;
  std::map<std::string, std::size_t> opens, closes;
  std::map<std::string, std::vector<milliseconds>> open_attempts;
  std::size_t handles = 0, contexts = 0, enumerations = 0;
  std::function<void(const Write&)> observer;

  // Applies what fell due by `now`. Caller holds the lock.
  void advance(milliseconds now) {
    // Stability keeps events with equal times in script order: an unplug and then a plug, both at
    // 100 ms, leave the device plugged under a new generation.
    std::stable_sort(timeline.begin(), timeline.end(), [](const Timed& a, const Timed& b) { return a.at < b.at; });
    auto due = timeline.begin();
    for (; due != timeline.end() && due->at <= now; ++due) {
      auto& device = devices[due->name];
      if (due->plug) {
        // A device that is plugged again keeps its first place in the enumeration.
        if (std::find(order.begin(), order.end(), due->name) == order.end()) order.push_back(due->name);
        device.model = *due->plug;
        device.plugged = true;
        device.switch_pending = false;
        // This also happens when the device was still plugged, so a second plug without an unplug
        // kills the handles opened before it.
        ++device.generation;
      } else {
        device.plugged = false;
      }
    }
    timeline.erase(timeline.begin(), due);
  }

  // The failure text for this call, counting it down. Caller holds the lock.
  std::optional<std::string> failure(HidOp op, const std::string& path, milliseconds now) {
    for (auto it = failures.begin(); it != failures.end(); ++it) {
      // The first match in script order wins. Init and Enumerate pass an empty path, so an entry
      // that names a path does not match them.
      if (it->op != op || (!it->path.empty() && it->path != path) || now < it->from) continue;
      std::string text = it->text;
      // The text was copied above because erase destroys the entry. With times at 2, the first
      // call leaves 1 and the second removes the entry; a negative count is left alone and lasts.
      if (it->times > 0 && --it->times == 0) failures.erase(it);
      return text;
    }
    return std::nullopt;
  }

  // The plugged device that has a collection at `path`.
  std::pair<std::string, Device*> owner(const std::string& path) {
    // If plugged devices share a path, the first by name wins, since the map is sorted. The
    // returned pointer is for use under the lock.
    for (auto& [name, device] : devices) {
      if (!device.plugged) continue;
      for (const auto& c : device.model.collections)
        if (c.path == path) return {name, &device};
    }
    return {"", nullptr};
  }
};

namespace {

class FakeHidDevice final : public platform::HidDevice {
 public:
  FakeHidDevice(std::shared_ptr<FakeHid::Core> core, std::shared_ptr<HidClock> clock, std::string path,
                std::string name, std::uint64_t generation)
      : core_(std::move(core)),
        clock_(std::move(clock)),
        path_(std::move(path)),
        name_(std::move(name)),
        generation_(generation) {}

  ~FakeHidDevice() override {
    std::lock_guard lock(core_->mutex);
    ++core_->closes[path_];
    --core_->handles;
  }

  Result<void> set_nonblocking() override { return {}; }

  Result<std::size_t> write(std::span<const std::uint8_t> report) override {
    FakeHid::Write written{clock_->now(), path_, {report.begin(), report.end()}};
    std::function<void(const FakeHid::Write&)> observer;
    {
      std::lock_guard lock(core_->mutex);
      core_->advance(written.at);
      // Checked before the scripted failures, so a write to a dead handle does not use one up.
      if (!alive()) return Error{std::string(kGone)};
      if (auto text = core_->failure(HidOp::Write, path_, written.at)) return Error{*text};
      auto& device = core_->devices[name_];
      // The write only marks the device. Its product id stays the same until create_context()
      // succeeds.
      if (is_mode_switch(report) && device.model.switches_to) device.switch_pending = true;
      core_->writes.push_back(written);
      // The observer is copied so that it can run after the lock is released; it may then call
      // back into the fake, whose mutex is not recursive.
      observer = core_->observer;
    }
    if (observer) observer(written);
    return report.size();
  }

  // Waits at most once, until the first queued report or the deadline, whichever comes first. At
  // 100 ms with a timeout of 50, a report due at 120 wakes the read at 120; one due at 180 lets it
  // sleep until 150 and return 0. Scripted read failures are looked up only before the wait.
  Result<std::size_t> read(std::span<std::uint8_t> buffer, milliseconds timeout) override {
    const milliseconds deadline = clock_->now() + timeout;
    std::optional<milliseconds> wake;
    {
      std::lock_guard lock(core_->mutex);
      core_->advance(clock_->now());
      if (!alive()) return Error{std::string(kGone)};
      if (auto text = core_->failure(HidOp::Read, path_, clock_->now())) return Error{*text};
      if (auto taken = take(buffer, clock_->now())) return *taken;
      auto& queue = core_->reports[path_];
      // A report scripted after this point does not shorten the wait, but is still taken at its
      // end if it is due by then.
      if (!queue.empty() && queue.front().at <= deadline) wake = queue.front().at;
    }
    // Sleeping without the lock lets other threads script events or use other handles meanwhile.
    clock_->sleep_until(wake.value_or(deadline));
    std::lock_guard lock(core_->mutex);
    core_->advance(clock_->now());
    // The wait may have moved time past an unplug or a new plug, so the handle is checked again.
    if (!alive()) return Error{std::string(kGone)};
    if (auto taken = take(buffer, clock_->now())) return *taken;
    return std::size_t{0};
  }

 private:
  // Caller holds the lock. Comparing generations makes a handle from before an unplug fail even
  // when the same name is plugged again.
  bool alive() {
    auto it = core_->devices.find(name_);
    return it != core_->devices.end() && it->second.plugged && it->second.generation == generation_;
  }

  std::optional<std::size_t> take(std::span<std::uint8_t> buffer, milliseconds now) {
    auto& queue = core_->reports[path_];
    if (queue.empty() || queue.front().at > now) return std::nullopt;
    const auto& bytes = queue.front().bytes;
    // A short buffer gets the start of the report and the rest is lost with the pop: 64 bytes read
    // into 8 return 8, and the next read begins with the next report.
    const std::size_t n = std::min(bytes.size(), buffer.size());
    std::copy_n(bytes.begin(), n, buffer.begin());
    queue.pop_front();
    return n;
  }

  std::shared_ptr<FakeHid::Core> core_;
  std::shared_ptr<HidClock> clock_;
  std::string path_;
  std::string name_;
  std::uint64_t generation_;
};

class FakeHidContext final : public platform::HidContext {
 public:
  FakeHidContext(std::shared_ptr<FakeHid::Core> core, std::shared_ptr<HidClock> clock)
      : core_(std::move(core)), clock_(std::move(clock)) {}

  Result<void> refresh_devices() override {
    // Cleared first, so a failed refresh leaves an empty list and not the previous one.
    devices_.clear();
    std::lock_guard lock(core_->mutex);
    core_->advance(clock_->now());
    ++core_->enumerations;
    if (auto text = core_->failure(HidOp::Enumerate, "", clock_->now())) return Error{*text};
    for (const auto& name : core_->order) {
      const auto& device = core_->devices[name];
      if (!device.plugged) continue;
      // One entry per collection: a device with three collections appears three times, with the
      // same ids.
      for (const auto& c : device.model.collections)
        devices_.push_back(
            {c.path, device.model.vendor_id, device.model.product_id, c.usage_page, c.usage, device.model.product});
    }
    return {};
  }

  const std::vector<platform::HidDeviceInfo>& devices() const override { return devices_; }

  Result<std::unique_ptr<platform::HidDevice>> open(const std::string& path) override {
    std::lock_guard lock(core_->mutex);
    core_->advance(clock_->now());
    // Recorded before anything can fail, whereas opens and handles count successes only.
    core_->open_attempts[path].push_back(clock_->now());
    if (auto text = core_->failure(HidOp::Open, path, clock_->now())) return Error{*text};
    // The lookup uses the present devices and not the list of the last refresh, so a path can be
    // opened without being enumerated.
    auto [name, device] = core_->owner(path);
    if (!device) return Error{"No such device: " + path};
    ++core_->opens[path];
    ++core_->handles;
    return std::unique_ptr<platform::HidDevice>(
        std::make_unique<FakeHidDevice>(core_, clock_, path, name, device->generation));
  }

 private:
  std::shared_ptr<FakeHid::Core> core_;
  std::shared_ptr<HidClock> clock_;
  std::vector<platform::HidDeviceInfo> devices_;
};

}  // namespace

FakeHid::FakeHid(std::shared_ptr<HidClock> clock) : clock_(std::move(clock)), core_(std::make_shared<Core>()) {}
FakeHid::~FakeHid() = default;

void FakeHid::plug(std::string name, FakeHidModel device, milliseconds at) {
  std::lock_guard lock(core_->mutex);
  // Only queued here: even a plug for time zero takes effect at the next call that advances the
  // Core.
  core_->timeline.push_back({at, std::move(name), std::move(device)});
}

void FakeHid::unplug(std::string name, milliseconds at) {
  std::lock_guard lock(core_->mutex);
  core_->timeline.push_back({at, std::move(name), std::nullopt});
}

void FakeHid::report(const std::string& path, std::vector<std::uint8_t> bytes, milliseconds at) {
  std::lock_guard lock(core_->mutex);
  auto& queue = core_->reports[path];
  // The upper bound puts a report after those with the same time: with reports at 10 and 20, a new
  // one at 10 goes between them.
  auto pos =
      std::upper_bound(queue.begin(), queue.end(), at, [](milliseconds t, const Core::Report& r) { return t < r.at; });
  queue.insert(pos, {at, std::move(bytes)});
}

void FakeHid::fail(HidOp op, std::string path, std::string text, int times, milliseconds from) {
  // A stored zero would never be counted down, and the entry would fail every matching call.
  if (times == 0) return;
  std::lock_guard lock(core_->mutex);
  core_->failures.push_back({op, std::move(path), std::move(text), times, from});
}

void FakeHid::on_write(std::function<void(const Write&)> observer) {
  std::lock_guard lock(core_->mutex);
  core_->observer = std::move(observer);
}

std::vector<FakeHid::Write> FakeHid::writes() const {
  std::lock_guard lock(core_->mutex);
  return core_->writes;
}

std::size_t FakeHid::opens(const std::string& path) const {
  std::lock_guard lock(core_->mutex);
  auto it = core_->opens.find(path);
  return it == core_->opens.end() ? 0 : it->second;
}

std::size_t FakeHid::closes(const std::string& path) const {
  std::lock_guard lock(core_->mutex);
  auto it = core_->closes.find(path);
  return it == core_->closes.end() ? 0 : it->second;
}

std::size_t FakeHid::open_handles() const {
  std::lock_guard lock(core_->mutex);
  return core_->handles;
}

std::size_t FakeHid::contexts_created() const {
  std::lock_guard lock(core_->mutex);
  return core_->contexts;
}

std::size_t FakeHid::enumerations() const {
  std::lock_guard lock(core_->mutex);
  return core_->enumerations;
}

std::vector<milliseconds> FakeHid::open_attempts(const std::string& path) const {
  std::lock_guard lock(core_->mutex);
  auto it = core_->open_attempts.find(path);
  return it == core_->open_attempts.end() ? std::vector<milliseconds>{} : it->second;
}

Result<std::unique_ptr<platform::HidContext>> FakeHid::create_context() {
  std::lock_guard lock(core_->mutex);
  core_->advance(clock_->now());
  // A failed creation returns before the loop below, so pending switches wait for the next
  // attempt.
  if (auto text = core_->failure(HidOp::Init, "", clock_->now())) return Error{*text};
  ++core_->contexts;
  // A device told to switch comes back under its new identity for the new library state.
  for (auto& [name, device] : core_->devices) {
    // Clearing switches_to makes the switch happen once per plug: id 5 with switches_to 7 becomes
    // 7 and stays so until a plug brings a new model. The generation is unchanged, so the switch
    // itself does not end open handles.
    if (device.switch_pending && device.model.switches_to) {
      device.model.product_id = *device.model.switches_to;
      device.model.switches_to.reset();
      device.switch_pending = false;
    }
  }
  return std::unique_ptr<platform::HidContext>(std::make_unique<FakeHidContext>(core_, clock_));
}

}  // namespace vantrel_orvane_lib::fake
