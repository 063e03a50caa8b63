#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_handle.hpp"
#include "core/channel.hpp"

namespace vantrel_orvane_lib::speechmike {

struct SpeechMikeConnection {
  bool connected = false;
  std::string status = "none";
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::string> model;
  std::optional<std::string> message;
};

struct DeviceDiagnostic {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
  std::optional<std::string> product;
  bool supported = false;
  std::string reason;
};

struct HidDeviceEntry {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
  std::string path;
};

struct SpeechMikeDiagnostics {
  std::string status;
  std::vector<DeviceDiagnostic> devices;
  std::optional<HidDeviceEntry> opened;
  std::vector<HidDeviceEntry> listening;
  std::uint64_t reports_received = 0;
  std::optional<std::string> last_report_hex;
  std::optional<std::string> last_report_source;
  std::optional<std::string> last_switch;
};

template <class T>
struct Locked {
  std::mutex mutex;
  T value;
};

// One output report for the device.
using Report = std::vector<std::uint8_t>;
using CommandChannel = Channel<Report>;

// Shared with the listener thread: the two records each behind a lock of their own, and the
// sending end of the command channel, empty until the setup routine fills it.
struct SpeechMikeState {
  std::shared_ptr<Locked<SpeechMikeConnection>> connection;
  std::shared_ptr<Locked<SpeechMikeDiagnostics>> diagnostics;
  std::mutex sender_mutex;
  std::optional<CommandChannel::Sender> sender;

  SpeechMikeState();
};

SpeechMikeConnection default_connection();

// Opens the command channel and puts its sending end into the state (an earlier one is
// dropped). The receiving end belongs to the HID listener thread; until that thread exists,
// reports sent to the device are dropped.
void start_speechmike_listener(shell::AppHandle& app, SpeechMikeState& state);

}  // namespace vantrel_orvane_lib::speechmike
