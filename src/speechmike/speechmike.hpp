#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_handle.hpp"
#include "core/channel.hpp"
#include "core/json.hpp"
#include "platform/hid.hpp"

namespace vantrel_orvane_lib::speechmike {

struct SpeechMikeConnection {
  bool connected = false;
  std::string status = "none";
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::string> model;
  std::optional<std::string> message;
  bool operator==(const SpeechMikeConnection&) const = default;
};

struct DeviceDiagnostic {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
  std::optional<std::string> product;
  bool supported = false;
  std::string reason;
  bool operator==(const DeviceDiagnostic&) const = default;
};

struct HidDeviceEntry {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;
  std::string path;
  bool operator==(const HidDeviceEntry&) const = default;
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

// The JSON forms, keys in the order the pages read them; strings that are not valid text are
// replaced when written.
void to_json(Json& j, const SpeechMikeConnection& c);
void to_json(Json& j, const DeviceDiagnostic& d);
void to_json(Json& j, const HidDeviceEntry& e);
void to_json(Json& j, const SpeechMikeDiagnostics& d);

template <class T>
struct Locked {
  std::mutex mutex;
  T value;
};

// One output report for the device, without its report id.
using Report = std::vector<std::uint8_t>;
using CommandChannel = Channel<Report>;
using SharedConnection = std::shared_ptr<Locked<SpeechMikeConnection>>;
using SharedDiagnostics = std::shared_ptr<Locked<SpeechMikeDiagnostics>>;

// Starts `body` on a thread of its own and lets it go; throws std::system_error when the
// system refuses a thread.
using ThreadStarter = std::function<void(std::function<void()> body)>;
void start_detached_thread(std::function<void()> body);

// What the listener runs on. The application gives the system's HID and the real clock; tests
// give a fake, its clock, and a stop condition (the application's listener never stops).
struct ListenerEnv {
  std::shared_ptr<platform::HidBackend> hid;
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: the real clock
  ThreadStarter start_thread = start_detached_thread;
  std::function<bool()> stop;  // checked at the head of every loop; empty: never
};

// Shared with the listener thread: the two records each behind a lock of their own, and the
// sending end of the command channel, empty until the setup routine fills it.
struct SpeechMikeState {
  SharedConnection connection;
  SharedDiagnostics diagnostics;
  std::mutex sender_mutex;
  std::optional<CommandChannel::Sender> sender;
  ListenerEnv env;

  SpeechMikeState();  // no HID facility: the listener cannot start
  explicit SpeechMikeState(ListenerEnv listener_env);
};

SpeechMikeConnection default_connection();
std::optional<std::string> speechmike_model_name(std::uint16_t product_id);
std::vector<DeviceDiagnostic> build_device_diagnostics(const std::vector<DeviceDiagnostic>& devices);

// Stores `next` and copies its status into the diagnostics; emits `speechmike-connection` when
// the status, the product id or the message changed. Never holds both locks.
void set_connection(shell::AppHandle& app, Locked<SpeechMikeConnection>& connection,
                    Locked<SpeechMikeDiagnostics>& diagnostics, const SpeechMikeConnection& next);

// Opens the command channel, puts its sending end into the state (an earlier one is dropped)
// and starts the listener thread with the receiving end. An error text when the thread
// cannot start: the application's start-up stops.
std::optional<std::string> start_speechmike_listener(shell::AppHandle& app, SpeechMikeState& state);

// The commands.
SpeechMikeConnection speechmike_get_status(SpeechMikeState& state);
SpeechMikeDiagnostics speechmike_get_diagnostics(SpeechMikeState& state);
// Queues `report` for the device; without a listener, or with its channel closed, it is dropped.
void speechmike_queue_report(SpeechMikeState& state, Report report);

}  // namespace vantrel_orvane_lib::speechmike
