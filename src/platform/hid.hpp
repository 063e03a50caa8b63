#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

// The HID facility: enumeration of the computer's HID collections, opening one by its path,
// non-blocking reads with a time-out and output reports. Linux: hidapi on hidraw
// (platform/linux); tests: platform/fake. Failures carry the library's own text (Error::text).
namespace vantrel_orvane_lib::platform {

// One top-level collection of a HID device, as enumerated.
struct HidDeviceInfo {
  std::string path;  // the library's bytes, not necessarily valid text; opens the collection
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
  std::optional<std::string> product;  // UTF-8, invalid sequences replaced; absent when unreadable
};

// An opened collection; closed when destroyed. Used by one thread at a time.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  virtual Result<void> set_nonblocking() = 0;
  // Writes one output report whose first byte is the report id; the number of bytes written.
  virtual Result<std::size_t> write(std::span<const std::uint8_t> report) = 0;
  // One input report into `buffer`, waiting at most `timeout`: its length, 0 when nothing came.
  // A length above the buffer's size is the implementation's fault and callers treat it as a
  // failure.
  virtual Result<std::size_t> read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
};

// The library started, with the device list of its last enumeration.
class HidContext {
 public:
  virtual ~HidContext() = default;
  // Empties the list, then enumerates again; on failure the list stays empty.
  virtual Result<void> refresh_devices() = 0;
  virtual const std::vector<HidDeviceInfo>& devices() const = 0;
  virtual Result<std::unique_ptr<HidDevice>> open(const std::string& path) = 0;
};

// Creates contexts; a new context sees devices that changed identity since the last one.
class HidBackend {
 public:
  virtual ~HidBackend() = default;
  virtual Result<std::unique_ptr<HidContext>> create_context() = 0;
};

std::unique_ptr<HidBackend> make_hid_backend();

}  // namespace vantrel_orvane_lib::platform
