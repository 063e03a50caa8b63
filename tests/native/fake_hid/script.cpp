/*
 * Turns a JSON device script into timed calls on a FakeHid. The loader first builds a model for
 * each device, then turns each event into a closure that takes a base time, and runs none of them
 * until the whole event list has been accepted. Events without a gate then run at once from base
 * zero, while those behind a gate file are handed to a watcher thread that supplies the time at
 * which the file was seen. Helpers report bad input by throwing Refused, which the loader turns
 * into an Error just as it does JSON exceptions.
 */
#include "fake_hid/script.hpp"

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "core/json.hpp"

namespace vantrel_orvane_lib::testing {

namespace {

using std::chrono::milliseconds;

// Carries a reason out of nested helpers in one step; it is caught in load_fake_hid_script and so
// does not reach the caller.
struct Refused {
  std::string why;
};

// Reads a required whole number. JSON values such as -1 or 1.0 are stored as other number types
// and are refused. With a max of 0xFFFF, 65535 passes and 65536 does not, which keeps the callers'
// casts to 16 bits lossless.
std::uint64_t unsigned_at(const Json& object, const char* key, std::uint64_t max, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > max)
    throw Refused{where + "." + key + " : entier de 0 à " + std::to_string(max) + " attendu"};
  return it->get<std::uint64_t>();
}

std::string text_at(const Json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) throw Refused{where + "." + key + " : texte attendu"};
  return it->get<std::string>();
}

fake::FakeHidModel device_of(const std::string& name, const Json& d, fake::FakeHid& hid) {
  const std::string where = "devices." + name;
  if (!d.is_object()) throw Refused{where + " : objet attendu"};
  fake::FakeHidModel model;
  model.vendor_id = static_cast<std::uint16_t>(unsigned_at(d, "vendor_id", 0xFFFF, where));
  model.product_id = static_cast<std::uint16_t>(unsigned_at(d, "product_id", 0xFFFF, where));
  if (d.contains("product")) model.product = text_at(d, "product", where);
  const auto collections = d.find("collections");
  if (collections == d.end() || !collections->is_array() || collections->empty())
    throw Refused{where + ".collections : liste non vide attendue"};
  for (const auto& c : *collections) {
    const std::string at = where + ".collections";
    if (!c.is_object()) throw Refused{at + " : objet attendu"};
    model.collections.push_back({text_at(c, "path", at),
                                 static_cast<std::uint16_t>(unsigned_at(c, "usage_page", 0xFFFF, at)),
                                 static_cast<std::uint16_t>(unsigned_at(c, "usage", 0xFFFF, at))});
  }
  if (const auto to = d.find("switches_to"); to != d.end() && !to->is_null())
    model.switches_to = static_cast<std::uint16_t>(unsigned_at(d, "switches_to", 0xFFFF, where));
  // Unlike switches_to, a null is refused here, as is anything but the string "always". This has
  // to follow the loop over the collections, because the failure is set on each of their paths.
  if (const auto error = d.find("read_error"); error != d.end()) {
    if (*error != "always") throw Refused{where + ".read_error : \"always\" attendu"};
    for (const auto& c : model.collections) hid.fail(fake::HidOp::Read, c.path, "I/O error");
  }
  return model;
}

// One scripted event, given the time its "at_ms" counts from.
using Scheduled = std::function<void(milliseconds base)>;

// Waits for `path` on a thread of its own, then schedules its events from that moment. The
// thread is left to end with the program when the file never comes.
void watch_gate(std::string path, std::vector<Scheduled> events, std::shared_ptr<fake::FakeHid> hid,
                GateOpened on_gate) {
  // The thread owns a share of hid, which keeps alive the object that the event closures hold only
  // by reference.
  std::thread([path = std::move(path), events = std::move(events), hid = std::move(hid), on_gate = std::move(on_gate)] {
    std::error_code ignored;
    while (!std::filesystem::exists(path, ignored)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The base is read once, after the file was found, so all events of this gate keep their
    // spacing: with a base of 1200, an at_ms of 50 plays at 1250.
    const milliseconds base = hid->clock().now();
    // Announced before the events are handed over, so that a log shows the gate ahead of what
    // follows from it.
    if (on_gate) on_gate(path, base);
    for (const auto& event : events) event(base);
  }).detach();
}

}  // namespace

Result<void> load_fake_hid_script(std::string_view json_text, const std::shared_ptr<fake::FakeHid>& hid_ptr,
                                  GateOpened on_gate) {
  auto& hid = *hid_ptr;
  try {
    const Json script = Json::parse(json_text);
    if (!script.is_object()) return Error{"script : objet attendu"};
    std::map<std::string, fake::FakeHidModel> devices;
    if (const auto d = script.find("devices"); d != script.end()) {
      if (!d->is_object()) return Error{"devices : objet attendu"};
      for (const auto& [name, value] : d->items()) devices.emplace(name, device_of(name, value, hid));
    }
    const auto events = script.find("events");
    // A script without events is valid: its devices are checked but none is plugged in.
    if (events == script.end()) return {};
    if (!events->is_array()) return Error{"events : liste attendue"};
    std::map<std::string, std::vector<Scheduled>> gated;
    std::vector<Scheduled> now;
    for (const auto& e : *events) {
      if (!e.is_object()) return Error{"events : objet attendu"};
      // Required on every event, gated or not; the upper limit is 24 hours in milliseconds.
      const milliseconds at(unsigned_at(e, "at_ms", 86'400'000, "events"));
      // Events naming the same file gather in one list, and so share one watcher thread and one
      // base time.
      auto& into = e.contains("after") ? gated[text_at(e, "after", "events")] : now;
      // The first key found decides: an event with both plug and unplug is a plug, and its other
      // key is not read.
      if (e.contains("plug")) {
        const std::string name = text_at(e, "plug", "events");
        const auto it = devices.find(name);
        if (it == devices.end()) return Error{"events.plug : appareil inconnu « " + name + " »"};
        // The model is copied into the closure because devices is local to this function, while a
        // gated event may run long after it has returned.
        into.push_back([&hid, name, model = it->second, at](milliseconds base) { hid.plug(name, model, base + at); });
      } else if (e.contains("unplug")) {
        const std::string name = text_at(e, "unplug", "events");
        if (!devices.contains(name)) return Error{"events.unplug : appareil inconnu « " + name + " »"};
        into.push_back([&hid, name, at](milliseconds base) { hid.unplug(name, base + at); });
      } else if (const auto r = e.find("report"); r != e.end()) {
        if (!r->is_object()) return Error{"events.report : objet attendu"};
        const auto bytes = r->find("bytes");
        if (bytes == r->end() || !bytes->is_array() || bytes->size() > 64)
          return Error{"events.report.bytes : liste de 0 à 64 octets attendue"};
        std::vector<std::uint8_t> data;
        for (const auto& b : *bytes) {
          if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
            return Error{"events.report.bytes : octets de 0 à 255 attendus"};
          data.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
        }
        into.push_back([&hid, path = text_at(*r, "path", "events.report"), data = std::move(data),
                        at](milliseconds base) { hid.report(path, data, base + at); });
      } else {
        return Error{"events : plug, unplug ou report attendu"};
      }
    }
    // A refused script plays nothing.
    for (const auto& event : now) event(milliseconds{0});
    // Each list moves into its thread, while on_gate is copied because several gates may share it.
    for (auto& [path, list] : gated) watch_gate(path, std::move(list), hid_ptr, on_gate);
    return {};
  } catch (const Refused& refused) {
    return Error{refused.why};
  } catch (const Json::exception& error) {
    return Error{std::string("script illisible : ") + error.what()};
  }
}

}  // namespace vantrel_orvane_lib::testing
