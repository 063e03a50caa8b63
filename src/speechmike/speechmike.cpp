/*
 * Holds the state shared between the application and the listener thread, and the functions
 * through which each side reaches it. Starting the listener fills the command sender and hands the
 * receiver and the two records to a new thread. The listener then reports through set_connection,
 * while the status and diagnostics commands return copies taken under the matching lock. Reports
 * go the other way, through the sender, which has a mutex of its own.
 */
#include "speechmike/speechmike.hpp"

#include <system_error>
#include <thread>

#include "core/log.hpp"
#include "speechmike/listener.hpp"
#include "speechmike/texts.hpp"

namespace vantrel_orvane_lib::speechmike {

// The conversion Json(next) in set_connection finds this overload by its name and argument types,
// so the signature has to stay as it is.
void to_json(Json& j, const SpeechMikeConnection& c) {
  j = Json{{"connected", c.connected},  {"status", c.status}, {"vendorId", c.vendor_id},
           {"productId", c.product_id}, {"model", c.model},   {"message", c.message}};
}

void to_json(Json& j, const DeviceDiagnostic& d) {
  j = Json{{"vendorId", d.vendor_id}, {"productId", d.product_id}, {"usagePage", d.usage_page}, {"usage", d.usage},
           {"product", d.product},    {"supported", d.supported},  {"reason", d.reason}};
}

void to_json(Json& j, const HidDeviceEntry& e) {
  j = Json{{"vendorId", e.vendor_id},
           {"productId", e.product_id},
           {"usagePage", e.usage_page},
           {"usage", e.usage},
           {"path", e.path}};
}

// The nested device and collection entries are converted by the overloads above.
void to_json(Json& j, const SpeechMikeDiagnostics& d) {
  j = Json{{"status", d.status},
           {"devices", d.devices},
           {"opened", d.opened},
           {"listening", d.listening},
           {"reportsReceived", d.reports_received},
           {"lastReportHex", d.last_report_hex},
           {"lastReportSource", d.last_report_source},
           {"lastSwitch", d.last_switch}};
}

// Status "none", ids 0, no model and no message. The listener publishes this record both when no
// device is found and after a disconnection.
SpeechMikeConnection default_connection() { return {}; }

// An id missing here gives no model name but does not stop a connection; what may be opened is
// decided by kSupportedProductIds, so a new product belongs in both places.
std::optional<std::string> speechmike_model_name(std::uint16_t product_id) {
  switch (product_id) {
    case 0x0C1C: return "SpeechMike III / Premium (filaire)";
    case 0x0C1D: return "SpeechMike Premium Air";
    case 0x0C1E: return "SpeechOne / SpeechMike Ambient";
    case 0x0FA0: return "SpeechMike (mode Navigateur/Gamepad)";
    default: return std::nullopt;
  }
}

std::vector<DeviceDiagnostic> build_device_diagnostics(const std::vector<DeviceDiagnostic>& devices) { return devices; }

// A detached thread cannot be joined, so whatever `body` refers to must be owned by it or outlive
// it.
void start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

SpeechMikeState::SpeechMikeState() : SpeechMikeState(ListenerEnv{}) {}

// Both records exist from here on, so the commands can be called before the listener starts. The
// diagnostics status stays empty until the first set_connection.
SpeechMikeState::SpeechMikeState(ListenerEnv listener_env)
    : connection(std::make_shared<Locked<SpeechMikeConnection>>()),
      diagnostics(std::make_shared<Locked<SpeechMikeDiagnostics>>()),
      env(std::move(listener_env)) {
  connection->value = default_connection();
}

void set_connection(shell::AppHandle& app, Locked<SpeechMikeConnection>& connection,
                    Locked<SpeechMikeDiagnostics>& diagnostics, const SpeechMikeConnection& next) {
  {
    // This lock is released before the connection's is taken, so for a moment a reader can see the
    // new status in the diagnostics and the old one in the connection.
    std::lock_guard lock(diagnostics.mutex);
    diagnostics.value.status = next.status;
  }
  bool changed = false;
  {
    std::lock_guard lock(connection.mutex);
    const auto& before = connection.value;
    // The model follows from the product id and is not compared. A repeated "none" every second
    // emits nothing; going from "connected" with 0x0C1C to "none" emits once.
    changed = before.status != next.status || before.product_id != next.product_id || before.message != next.message;
    connection.value = next;
  }
  // Emitted with both locks released, so whatever the event sets off can ask for the status
  // without blocking on this call.
  if (changed) app.emit("speechmike-connection", to_json_text(Json(next)));
}

std::optional<std::string> start_speechmike_listener(shell::AppHandle& app, SpeechMikeState& state) {
  if (!state.env.hid) return std::string(texts::kNoHidFacility);
  auto [sender, receiver] = CommandChannel::open();
  {
    std::lock_guard lock(state.sender_mutex);
    // Filled before the thread starts, so reports can be queued before the listener's first pass.
    state.sender.emplace(std::move(sender));
  }
  // The thread lives as long as the process; it holds the records, not the state.
  auto body = [&app, connection = state.connection, diagnostics = state.diagnostics,
               commands = std::make_shared<CommandChannel::Receiver>(std::move(receiver)), env = state.env]() mutable {
    // The captures are moved out, so the body can run only once. The receiver sits behind a shared
    // pointer because std::function needs a copyable callable. `app` is captured by reference and
    // must outlive the thread.
    speechmike_listener(app, std::move(connection), std::move(diagnostics), std::move(*commands), std::move(env));
  };
  try {
    state.env.start_thread(std::move(body));
  } catch (const std::system_error& error) {
    return texts::thread_not_started(error.what());
  }
  log::info(texts::kTarget, texts::kThreadStarted);
  return std::nullopt;
}

SpeechMikeConnection speechmike_get_status(SpeechMikeState& state) {
  std::lock_guard lock(state.connection->mutex);
  return state.connection->value;
}

SpeechMikeDiagnostics speechmike_get_diagnostics(SpeechMikeState& state) {
  std::lock_guard lock(state.diagnostics->mutex);
  // Copied under the lock, so the count, the last report and the lists belong together.
  SpeechMikeDiagnostics copy = state.diagnostics->value;
  copy.devices = build_device_diagnostics(state.diagnostics->value.devices);
  return copy;
}

// The mutex keeps the sender from being replaced by a new start while a report is being sent.
void speechmike_queue_report(SpeechMikeState& state, Report report) {
  std::lock_guard lock(state.sender_mutex);
  if (state.sender) (void)state.sender->send(std::move(report));
}

}  // namespace vantrel_orvane_lib::speechmike
