#include "platform/linux/hidraw_hid.hpp"

#include <hidapi/hidapi.h>

#include <climits>
#include <cwchar>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/utf8.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

namespace {

// hidapi's wide strings hold code points; anything that is not a scalar value becomes U+FFFD.
std::string utf8_of(const wchar_t* wide) {
  utf8::Chars chars;
  for (; wide && *wide; ++wide) {
    const auto code = static_cast<long>(std::char_traits<wchar_t>::to_int_type(*wide));
    chars.push_back(code >= 0 && code <= 0x10FFFF ? static_cast<char32_t>(code) : utf8::kReplacement);
  }
  return utf8::encode(chars);
}

Error library_error(hid_device* device, const char* fallback) {
  std::string text = utf8_of(hid_error(device));
  if (text.empty() || text == "Success") text = fallback;
  return Error{text};
}

// hidapi's own state is global and not thread-safe: every call goes through this lock. The
// listener is its only user, so the lock only matters to tests that run two.
std::mutex& library_lock() {
  static std::mutex mutex;
  return mutex;
}

class HidrawDevice final : public HidDevice {
 public:
  explicit HidrawDevice(hid_device* device) : device_(device) {}
  ~HidrawDevice() override {
    std::lock_guard lock(library_lock());
    hid_close(device_);
  }

  Result<void> set_nonblocking() override {
    std::lock_guard lock(library_lock());
    if (hid_set_nonblocking(device_, 1) != 0) return library_error(device_, "hid_set_nonblocking");
    return {};
  }

  Result<std::size_t> write(std::span<const std::uint8_t> report) override {
    std::lock_guard lock(library_lock());
    const int written = hid_write(device_, report.data(), report.size());
    if (written < 0) return library_error(device_, "hid_write");
    return static_cast<std::size_t>(written);
  }

  Result<std::size_t> read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    // No lock here: a read waits up to its time-out and touches only this device.
    const auto ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX));
    const int got = hid_read_timeout(device_, buffer.data(), buffer.size(), ms);
    if (got < 0) {
      std::lock_guard lock(library_lock());
      return library_error(device_, "hid_read_timeout");
    }
    return static_cast<std::size_t>(got);
  }

 private:
  hid_device* device_;
};

class HidrawContext final : public HidContext {
 public:
  Result<void> refresh_devices() override {
    devices_.clear();
    std::lock_guard lock(library_lock());
    hid_device_info* list = hid_enumerate(0, 0);
    if (!list) {
      // An empty list is no failure; hidapi says which through its global error.
      const std::string text = utf8_of(hid_error(nullptr));
      if (!text.empty() && text != "Success" && text != "No HID devices found in the system.") return Error{text};
      return {};
    }
    for (auto* info = list; info; info = info->next) {
      HidDeviceInfo entry;
      entry.path = info->path ? info->path : "";
      entry.vendor_id = info->vendor_id;
      entry.product_id = info->product_id;
      entry.usage_page = info->usage_page;
      entry.usage = info->usage;
      if (info->product_string) entry.product = replace_invalid_utf8(utf8_of(info->product_string));
      devices_.push_back(std::move(entry));
    }
    hid_free_enumeration(list);
    return {};
  }

  const std::vector<HidDeviceInfo>& devices() const override { return devices_; }

  Result<std::unique_ptr<HidDevice>> open(const std::string& path) override {
    std::lock_guard lock(library_lock());
    hid_device* device = hid_open_path(path.c_str());
    if (!device) return library_error(nullptr, "hid_open_path");
    return std::unique_ptr<HidDevice>(std::make_unique<HidrawDevice>(device));
  }

 private:
  std::vector<HidDeviceInfo> devices_;
};

class HidrawBackend final : public HidBackend {
 public:
  Result<std::unique_ptr<HidContext>> create_context() override {
    std::lock_guard lock(library_lock());
    // hid_init is idempotent; hidapi enumerates afresh at every call, so a new context sees a
    // device that came back under another product id.
    if (hid_init() != 0) return library_error(nullptr, "hid_init");
    return std::unique_ptr<HidContext>(std::make_unique<HidrawContext>());
  }
};

}  // namespace

std::unique_ptr<HidBackend> make_hidraw_backend() { return std::make_unique<HidrawBackend>(); }

}  // namespace vantrel_orvane_lib::platform::linux_impl
