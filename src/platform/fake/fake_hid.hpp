#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid.hpp"

namespace vantrel_orvane_lib::fake {

// The time the fake HID devices live in. Reads wait and scripted events fall due on it.
class HidClock {
 public:
  virtual ~HidClock() = default;
  virtual std::chrono::milliseconds now() const = 0;
  virtual void sleep_until(std::chrono::milliseconds when) = 0;
  void sleep_for(std::chrono::milliseconds span) { sleep_until(now() + span); }
};

// Time that passes only when someone waits: a wait of two seconds costs nothing.
class VirtualHidClock final : public HidClock {
 public:
  std::chrono::milliseconds now() const override;
  void sleep_until(std::chrono::milliseconds when) override;

 private:
  mutable std::mutex mutex_;
  std::chrono::milliseconds now_{0};
};

// The steady clock, counted from the first time it is read (a script's times then count from
// the listener's first call).
class RealHidClock final : public HidClock {
 public:
  std::chrono::milliseconds now() const override;
  void sleep_until(std::chrono::milliseconds when) override;

 private:
  std::chrono::steady_clock::time_point start() const;
  mutable std::once_flag started_;
  mutable std::chrono::steady_clock::time_point start_;
};

struct FakeHidCollection {
  std::string path;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
};

struct FakeHidModel {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::string> product;
  std::vector<FakeHidCollection> collections;
  // The product id it comes back under after a mode-switch write (report id 0, command 0x0D)
  // and a new context; none: it never switches.
  std::optional<std::uint16_t> switches_to;
};

enum class HidOp { Init, Enumerate, Open, Write, Read };

// The HID facility in memory, on a clock of its own: devices plugged and unplugged at given
// times, timed input reports per collection path, failures on demand, and a log of writes.
class FakeHid final : public platform::HidBackend {
 public:
  struct Write {
    std::chrono::milliseconds at;
    std::string path;
    std::vector<std::uint8_t> bytes;
  };

  explicit FakeHid(std::shared_ptr<HidClock> clock);
  ~FakeHid() override;

  HidClock& clock() { return *clock_; }

  void plug(std::string name, FakeHidModel device, std::chrono::milliseconds at = {});
  void unplug(std::string name, std::chrono::milliseconds at);
  // Read by the next read on a handle of `path` once its time has come.
  void report(const std::string& path, std::vector<std::uint8_t> bytes, std::chrono::milliseconds at = {});
  // The next `times` calls of `op` (on `path`, or on any path when empty) from the time `from`
  // on fail with `text`; times < 0: every such call.
  void fail(HidOp op, std::string path, std::string text, int times = -1, std::chrono::milliseconds from = {});
  // Called on the writer's thread for every write that succeeded, outside the fake's lock.
  void on_write(std::function<void(const Write&)> observer);

  std::vector<Write> writes() const;
  std::size_t opens(const std::string& path) const;
  std::size_t closes(const std::string& path) const;
  std::size_t open_handles() const;
  std::size_t contexts_created() const;
  std::size_t enumerations() const;
  // Times of every attempt to open `path`, failed ones included.
  std::vector<std::chrono::milliseconds> open_attempts(const std::string& path) const;

  Result<std::unique_ptr<platform::HidContext>> create_context() override;

  struct Core;

 private:
  std::shared_ptr<HidClock> clock_;
  std::shared_ptr<Core> core_;
};

}  // namespace vantrel_orvane_lib::fake
