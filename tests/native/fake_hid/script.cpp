#include "fake_hid/script.hpp"

#include <map>

#include "core/json.hpp"

namespace vantrel_orvane_lib::testing {

namespace {

using std::chrono::milliseconds;

struct Refused {
  std::string why;
};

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
  if (const auto error = d.find("read_error"); error != d.end()) {
    if (*error != "always") throw Refused{where + ".read_error : \"always\" attendu"};
    for (const auto& c : model.collections) hid.fail(fake::HidOp::Read, c.path, "I/O error");
  }
  return model;
}

}  // namespace

Result<void> load_fake_hid_script(std::string_view json_text, fake::FakeHid& hid) {
  try {
    const Json script = Json::parse(json_text);
    if (!script.is_object()) return Error{"script : objet attendu"};
    std::map<std::string, fake::FakeHidModel> devices;
    if (const auto d = script.find("devices"); d != script.end()) {
      if (!d->is_object()) return Error{"devices : objet attendu"};
      for (const auto& [name, value] : d->items()) devices.emplace(name, device_of(name, value, hid));
    }
    const auto events = script.find("events");
    if (events == script.end()) return {};
    if (!events->is_array()) return Error{"events : liste attendue"};
    for (const auto& e : *events) {
      if (!e.is_object()) return Error{"events : objet attendu"};
      const milliseconds at(unsigned_at(e, "at_ms", 86'400'000, "events"));
      if (e.contains("plug")) {
        const std::string name = text_at(e, "plug", "events");
        const auto it = devices.find(name);
        if (it == devices.end()) return Error{"events.plug : appareil inconnu « " + name + " »"};
        hid.plug(name, it->second, at);
      } else if (e.contains("unplug")) {
        const std::string name = text_at(e, "unplug", "events");
        if (!devices.contains(name)) return Error{"events.unplug : appareil inconnu « " + name + " »"};
        hid.unplug(name, at);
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
        hid.report(text_at(*r, "path", "events.report"), std::move(data), at);
      } else {
        return Error{"events : plug, unplug ou report attendu"};
      }
    }
    return {};
  } catch (const Refused& refused) {
    return Error{refused.why};
  } catch (const Json::exception& error) {
    return Error{std::string("script illisible : ") + error.what()};
  }
}

}  // namespace vantrel_orvane_lib::testing
