/*
 * Runs the loop that finds a Philips dictation device among the HID collections, opens it and
 * turns its input reports into `speechmike-input` events. Each pass refreshes the device list,
 * classifies the Philips entries, opens one main collection plus the others of the same product,
 * and reads until the main one fails or a stop is asked. A device in browser mode is first sent
 * the event-mode report and looked up again. Results leave through the two shared records and the
 * app's events; queued commands come in through the channel and are written between reads. The
 * context and the attempt count belong to this loop alone.
 */
#include "speechmike/listener.hpp"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "speechmike/texts.hpp"

namespace vantrel_orvane_lib::speechmike {

using std::chrono::milliseconds;

// The product id is judged first, so an id outside the supported list is WrongMode whatever its
// usage. Examples: 0x0C1C with 0xFFA0/1 is Ok, 0x0C1C with 0x0001/5 is SecondaryCollection, 0x1234
// with 0xFFA0/1 is WrongMode.
CollectionClass classify_collection(std::uint16_t product_id, std::uint16_t usage_page, std::uint16_t usage) {
  if (std::find(kSupportedProductIds.begin(), kSupportedProductIds.end(), product_id) == kSupportedProductIds.end())
    return CollectionClass::WrongMode;
  // Page 0 with usage 0 counts as compatible too, so an entry that carries no usage can still be
  // opened; pass prefers an exact vendor match over it.
  if ((usage_page == 0 && usage == 0) || (usage_page == kVendorUsagePage && usage == kVendorUsage))
    return CollectionClass::Ok;
  return CollectionClass::SecondaryCollection;
}

std::string_view collection_reason(CollectionClass c) {
  switch (c) {
    case CollectionClass::Ok: return texts::kReasonOk;
    case CollectionClass::SecondaryCollection: return texts::kReasonSecondary;
    // WrongMode leaves the switch for the final return, so the function returns a text for a value
    // outside the enumeration as well.
    case CollectionClass::WrongMode: break;
  }
  return texts::kReasonWrongMode;
}

std::string hex_id(std::uint16_t value) {
  // Six characters and the terminating zero need 7 of the 8 bytes; a 16-bit value never takes more
  // than four digits.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
  return text;
}

std::string report_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Two digits and a separator per byte, one more than needed: 3 bytes reserve 9 characters and
  // fill 8. Empty input gives an empty string.
  out.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// The page is written in hexadecimal but the usage in decimal, so usage 0x0010 on page 0xFFA0
// reads "0xffa0/16".
std::string report_source(std::uint16_t usage_page, std::uint16_t usage) {
  return hex_id(usage_page) + "/" + std::to_string(usage);
}

std::string input_payload(std::span<const std::uint8_t> bytes) {
  Json data = Json::array();
  // Bytes go in as numbers, not as text: 0x80 0x01 becomes {"data":[128,1]}, and no bytes give an
  // empty array.
  for (auto b : bytes) data.push_back(b);
  return to_json_text(Json{{"data", std::move(data)}});
}

namespace {

// Owns one open device together with the entry shown in the diagnostics. The entry's path is for
// display; opening uses the original path, which the replacement may have altered.
struct OpenedCollection {
  HidDeviceEntry entry;  // the path as text, invalid sequences replaced
  std::unique_ptr<platform::HidDevice> device;
  bool is_main = false;
};

OpenedCollection opened_from(const platform::HidDeviceInfo& info, std::unique_ptr<platform::HidDevice> device,
                             bool is_main) {
  return {{info.vendor_id, info.product_id, info.usage_page, info.usage, replace_invalid_utf8(info.path)},
          std::move(device),
          is_main};
}

std::string usage_text(std::uint16_t usage_page, std::uint16_t usage) { return report_source(usage_page, usage); }

class Listener {
 public:
  Listener(shell::AppHandle& app, SharedConnection connection, SharedDiagnostics diagnostics,
           CommandChannel::Receiver commands, ListenerEnv env)
      : app_(app),
        connection_(std::move(connection)),
        diagnostics_(std::move(diagnostics)),
        commands_(std::move(commands)),
        env_(std::move(env)) {}

  // Retries every 2 seconds until a context exists, because pass uses context_ without a null
  // check.
  void run() {
    while (!stopping()) {
      auto made = env_.hid->create_context();
      if (made) {
        context_ = std::move(made).value();
        break;
      }
      log::warn(texts::kTarget, texts::init_failed(made.error().text));
      sleep(kPauseAfterInitFailure);
    }
    switch_attempts_ = 0;
    while (!stopping()) pass();
  }

 private:
  bool stopping() const { return env_.stop && env_.stop(); }

  // A stop request is noticed only after the pause has ended, since the condition is checked at
  // the loop heads.
  void sleep(milliseconds span) {
    if (env_.sleep) {
      env_.sleep(span);
    } else {
      std::this_thread::sleep_for(span);
    }
  }

  // Runs `change` with the diagnostics locked. It must not call publish or with_diagnostics
  // itself: both take this same non-recursive mutex.
  template <class F>
  void with_diagnostics(F&& change) {
    std::lock_guard lock(diagnostics_->mutex);
    change(diagnostics_->value);
  }

  // Can be called on every pass with the same record, as set_connection emits an event only for a
  // change.
  void publish(const SpeechMikeConnection& next) { set_connection(app_, *connection_, *diagnostics_, next); }

  void pass() {
    static const std::vector<platform::HidDeviceInfo> kNone;
    auto refreshed = context_->refresh_devices();
    if (!refreshed) log::warn(texts::kTarget, texts::refresh_failed(refreshed.error().text));
    // A failed refresh is handled as an empty list, so the pass ends with the default connection
    // and a pause. `list` refers into the context and must not be used once that context has been
    // replaced.
    const auto& list = refreshed ? context_->devices() : kNone;

    // `seen` and `philips` grow together, one element per Philips entry, so the same index means
    // the same collection in both; the log below depends on it.
    std::vector<DeviceDiagnostic> seen;
    std::vector<const platform::HidDeviceInfo*> philips;
    const platform::HidDeviceInfo* preferred = nullptr;
    const platform::HidDeviceInfo* fallback = nullptr;
    for (const auto& info : list) {
      if (info.vendor_id != kPhilipsVendorId) continue;
      const auto c = classify_collection(info.product_id, info.usage_page, info.usage);
      seen.push_back({info.vendor_id, info.product_id, info.usage_page, info.usage, info.product,
                      c == CollectionClass::Ok, std::string(collection_reason(c))});
      philips.push_back(&info);
      if (c != CollectionClass::Ok) continue;
      // The first compatible entry is kept as a fallback while the loop goes on looking for the
      // exact vendor collection. With 0/0 listed before 0xFFA0/1, the second is still chosen.
      if (!fallback) fallback = &info;
      if (!preferred && info.usage_page == kVendorUsagePage && info.usage == kVendorUsage) preferred = &info;
    }
    with_diagnostics([&](SpeechMikeDiagnostics& d) { d.devices = build_device_diagnostics(seen); });

    const platform::HidDeviceInfo* candidate = preferred ? preferred : fallback;
    if (!candidate) {
      // Philips entries without a compatible one give "wrong-mode"; no Philips entry at all gives
      // the default "none". Both keep connected false and the ids at 0.
      if (!philips.empty()) {
        for (std::size_t i = 0; i < philips.size(); ++i) {
          const auto& info = *philips[i];
          log::info(texts::kTarget, "SpeechMike diag : " + hex_id(info.vendor_id) + ":" + hex_id(info.product_id) +
                                        " usage=" + usage_text(info.usage_page, info.usage) + " → " + seen[i].reason);
        }
        auto next = default_connection();
        next.status = "wrong-mode";
        next.message = std::string(texts::kMessageWrongMode);
        publish(next);
      } else {
        publish(default_connection());
      }
      sleep(kPauseWithoutDevice);
      return;
    }

    // Copies: the context's list changes with the next refresh.
    const platform::HidDeviceInfo chosen = *candidate;
    auto opened = context_->open(chosen.path);
    if (!opened) {
      log::warn(texts::kTarget, texts::open_failed(opened.error().text));
      // The device was found but could not be opened, so its ids and model are published while
      // connected stays false. The next pass tries again after 2 seconds.
      publish({false, "permission", chosen.vendor_id, chosen.product_id, speechmike_model_name(chosen.product_id),
               std::string(texts::kMessagePermission)});
      sleep(kPauseAfterOpenFailure);
      return;
    }
    auto main_device = std::move(opened).value();
    (void)main_device->set_nonblocking();

    const bool browser_mode = chosen.product_id == kBrowserModeProductId;
    // The first three passes that open a browser-mode device try to switch it. If it still shows
    // up as 0x0FA0 on the fourth, it is kept open and published as "connected-browser".
    if (browser_mode && switch_attempts_ < kSwitchAttempts) {
      // Return at once: the switch has closed the device and may have replaced the context that
      // `list` refers into.
      switch_to_event_mode(chosen, std::move(main_device));
      return;
    }
    // Only opening a device in another mode restores the three attempts; a pass without a device
    // leaves the count alone.
    if (!browser_mode) switch_attempts_ = 0;

    std::vector<OpenedCollection> collections;
    collections.push_back(opened_from(chosen, std::move(main_device), true));
    // The matching entries are copied before any is opened. The class is not checked here, so
    // secondary collections are listened to as well; the path comparison keeps the main one from
    // being opened twice.
    std::vector<platform::HidDeviceInfo> more;
    for (const auto& info : list)
      if (info.vendor_id == chosen.vendor_id && info.product_id == chosen.product_id && info.path != chosen.path)
        more.push_back(info);
    for (const auto& info : more) {
      auto extra = context_->open(info.path);
      if (!extra) {
        log::info(texts::kTarget, "SpeechMike : collection " + usage_text(info.usage_page, info.usage) +
                                      " non ouverte (" + extra.error().text + ") — ignorée");
        // An extra collection that does not open is left out; the main one is enough to go on.
        continue;
      }
      (void)extra.value()->set_nonblocking();
      log::info(texts::kTarget, "SpeechMike : écoute AUSSI collection " + usage_text(info.usage_page, info.usage) +
                                    " (path=" + replace_invalid_utf8(info.path) + ")");
      collections.push_back(opened_from(info, std::move(extra).value(), false));
    }

    // The main collection was pushed first, so front() is the one recorded as opened; listen and
    // the write below rely on that position too.
    with_diagnostics([&](SpeechMikeDiagnostics& d) {
      d.opened = collections.front().entry;
      d.listening.clear();
      for (const auto& c : collections) d.listening.push_back(c.entry);
    });
    publish({true, browser_mode ? "connected-browser" : "connected", chosen.vendor_id, chosen.product_id,
             speechmike_model_name(chosen.product_id),
             browser_mode ? std::optional<std::string>(texts::kMessageConnectedBrowser) : std::nullopt});
    log::info(texts::kTarget, "SpeechMike connecté (" + hex_id(chosen.vendor_id) + ":" + hex_id(chosen.product_id) +
                                  ") — " + std::to_string(collections.size()) + " collection(s) écoutée(s)" +
                                  (browser_mode ? " — MODE NAVIGATEUR (boutons inactifs)" : ""));

    // The event-mode report is sent on every connection, in browser mode too. A failed write is
    // logged and recorded but does not end the connection.
    auto written = collections.front().device->write(kSetEventModeReport);
    std::string switch_text;
    if (written) {
      log::info(texts::kTarget, texts::connection_mode_sent(written.value()));
      switch_text = texts::connection_mode_switch_text(written.value());
    } else {
      log::warn(texts::kTarget, texts::connection_mode_failed(written.error().text));
      switch_text = texts::connection_mode_failed_switch_text(written.error().text);
    }
    with_diagnostics([&](SpeechMikeDiagnostics& d) { d.last_switch = switch_text; });

    // A returned text means the main collection failed. After a stop there is none, and the
    // records keep their last state.
    if (auto failure = listen(collections)) {
      log::info(texts::kTarget, texts::disconnected(*failure));
      with_diagnostics([](SpeechMikeDiagnostics& d) {
        d.opened.reset();
        d.listening.clear();
      });
      publish(default_connection());
      // Closes every device before the pause, so none is still held when the next pass opens them
      // again.
      collections.clear();
      sleep(kPauseAfterReadFailure);
    }
  }

  void switch_to_event_mode(const platform::HidDeviceInfo& chosen, std::unique_ptr<platform::HidDevice> device) {
    // Counted before the write, so a failed write uses up an attempt too; otherwise a device that
    // refuses writes would be switched forever.
    const unsigned attempt = ++switch_attempts_;
    log::info(texts::kTarget, "SpeechMike mode Navigateur (0x0fa0, collection " +
                                  usage_text(chosen.usage_page, chosen.usage) +
                                  ") → bascule auto SET_EVENT_MODE→HID (tentative " + std::to_string(attempt) + "/3)");
    auto written = device->write(kSetEventModeReport);
    std::string switch_text;
    if (written) {
      switch_text = texts::switch_written(written.value(), attempt);
    } else {
      log::warn(texts::kTarget, texts::switch_write_failed(written.error().text));
      switch_text = texts::switch_not_written(written.error().text);
    }
    with_diagnostics([&](SpeechMikeDiagnostics& d) { d.last_switch = switch_text; });
    // The device is closed before the pause and before the context it was opened from is replaced.
    device.reset();
    sleep(kPauseAfterSwitch);
    auto made = env_.hid->create_context();
    if (made) {
      context_ = std::move(made).value();
    } else {
      // The old context stays in use, so context_ is never left null; the next pass continues with
      // it.
      log::warn(texts::kTarget, texts::context_again_failed(made.error().text));
      (void)context_->refresh_devices();
    }
  }

  void write_queued(platform::HidDevice& main) {
    // Empties the queue without waiting. Only listen calls this, so reports queued while no device
    // is open are not taken out until one is.
    while (auto message = commands_.try_receive()) {
      std::vector<std::uint8_t> report;
      report.reserve(message->size() + 1);
      // Queued reports carry no report id, so a zero byte goes in front: 0D 01 is written as 00 0D
      // 01. A report whose write fails is logged and not queued again.
      report.push_back(0x00);
      report.insert(report.end(), message->begin(), message->end());
      auto written = main.write(report);
      if (!written) log::warn(texts::kTarget, texts::report_write_failed(written.error().text));
    }
  }

  void forward(const OpenedCollection& from, std::span<const std::uint8_t> bytes) {
    const std::string hex = report_hex(bytes);
    const std::string source = report_source(from.entry.usage_page, from.entry.usage);
    log::info(texts::kTarget,
              "SpeechMike report reçu [" + source + "] (" + std::to_string(bytes.size()) + " octets) : " + hex);
    // Counts and texts change under one lock, so a reader sees them from the same report. The
    // event is emitted after the lock is released.
    with_diagnostics([&](SpeechMikeDiagnostics& d) {
      ++d.reports_received;
      d.last_report_hex = hex;
      d.last_report_source = source;
    });
    app_.emit("speechmike-input", input_payload(bytes));
  }

  // The main collection's failure; nothing when stopped.
  std::optional<std::string> listen(const std::vector<OpenedCollection>& collections) {
    std::array<std::uint8_t, kReadBuffer> buffer{};
    while (!stopping()) {
      // Commands are written once per round, before the reads. With three silent collections that
      // each wait out the 30 ms timeout, a command can wait about 90 ms.
      write_queued(*collections.front().device);
      for (const auto& c : collections) {
        auto got = c.device->read(buffer, kReadTimeout);
        std::optional<std::string> failure;
        if (!got) {
          failure = got.error().text;
        } else if (got.value() > buffer.size()) {
          // A length beyond the buffer is treated as a failed read, because the span built below
          // would reach past the 64 bytes.
          failure = texts::oversized_read(got.value(), buffer.size());
        }
        if (failure) {
          // A failing extra collection is skipped for this round and read again in the next; only
          // the main one ends the connection.
          if (!c.is_main) continue;
          return failure;
        }
        if (got.value() == 0) continue;
        forward(c, std::span<const std::uint8_t>(buffer.data(), got.value()));
      }
    }
    return std::nullopt;
  }

  // A reference: the app must outlive the listener. The records are shared, so they stay alive
  // even when the state that created them is gone.
  shell::AppHandle& app_;
  SharedConnection connection_;
  SharedDiagnostics diagnostics_;
  CommandChannel::Receiver commands_;
  ListenerEnv env_;
  std::unique_ptr<platform::HidContext> context_;
  unsigned switch_attempts_ = 0;
};

}  // namespace

void speechmike_listener(shell::AppHandle& app, SharedConnection connection, SharedDiagnostics diagnostics,
                         CommandChannel::Receiver commands, ListenerEnv env) {
  Listener(app, std::move(connection), std::move(diagnostics), std::move(commands), std::move(env)).run();
}

}  // namespace vantrel_orvane_lib::speechmike
