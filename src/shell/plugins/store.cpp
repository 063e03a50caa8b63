/*
 * Serves key-value stores to the pages. `load` opens a file into a Store and gives the window a
 * resource id; the other commands, apart from `get_store`, take that id and work on the entries in
 * memory. Only `save` writes the file. Windows that load the same path share one Store, so a
 * change by one is seen by the others. The Store lives while an id for it is held; changes not
 * saved by then are lost.
 */
#include "shell/plugins/store.hpp"

#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

struct StorePlugin::Store : Resources::Resource {
  std::string path;
  Json defaults = Json::object();
  Json entries = Json::object();
};

StorePlugin::StorePlugin(platform::KeyValueFiles& files, std::shared_ptr<Resources> resources)
    : CommandTable("store"), files_(files), resources_(std::move(resources)) {
  add("load", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const std::string path = args.string("path");
    const Json* defaults = nullptr;
    if (const Json* options = args.optional("options")) {
      if (!options->is_object()) args.fail("options", dispatch::invalid_type_detail(*options, "a map"));
      if (const auto it = options->find("defaults"); it != options->end() && !it->is_null()) {
        if (!it->is_object()) args.fail("options", "defaults must be an object");
        defaults = &*it;
      }
    }
    // Adds a new id even when the Store is already open, so each load needs its own close.
    return resources_->add(call.window_label, open(path, defaults));
  });
  add("get_store", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const std::string path = args.string("path");
    // Goes through the calling window's ids, lowest first: a store that only another window loaded
    // gives null. The cast skips resources of other kinds.
    for (const auto& [rid, resource] : resources_->of_window(call.window_label)) {
      const auto store = std::dynamic_pointer_cast<Store>(resource);
      if (store && store->path == path) return rid;
    }
    return nullptr;
  });
  add("set", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const auto store = store_of(args, call);
    // The right side of an assignment is evaluated first, so a `value` lookup that throws leaves
    // no new key behind.
    store->entries[args.string("key")] = args.required("value");
    return nullptr;
  });
  add("get", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const auto store = store_of(args, call);
    const auto it = store->entries.find(args.string("key"));
    // The flag tells a missing key, [null, false], from a stored null, [null, true].
    if (it == store->entries.end()) return Json::array({nullptr, false});
    return Json::array({*it, true});
  });
  add("has", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    return store_of(args, call)->entries.contains(args.string("key"));
  });
  add("delete", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    return store_of(args, call)->entries.erase(args.string("key")) > 0;
  });
  add("clear", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    store_of(args, call)->entries = Json::object();
    return nullptr;
  });
  add("reset", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const auto store = store_of(args, call);
    // Keys without a default go too; the file keeps its content until `save`.
    store->entries = store->defaults;
    return nullptr;
  });
  add("keys", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    Json out = Json::array();
    for (const auto& [key, value] : store_of(args, call)->entries.items()) out.push_back(key);
    return out;
  });
  add("values", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    Json out = Json::array();
    for (const auto& [key, value] : store_of(args, call)->entries.items()) out.push_back(value);
    return out;
  });
  add("entries", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    Json out = Json::array();
    for (const auto& [key, value] : store_of(args, call)->entries.items()) out.push_back(Json::array({key, value}));
    return out;
  });
  add("length",
      [this](const Args& args, dispatch::CommandCall& call) -> Json { return store_of(args, call)->entries.size(); });
  add("reload", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const auto store = store_of(args, call);
    // A refused file throws before the assignment, so the entries in memory stay as they were.
    store->entries = read_file(store->path);
    if (store->entries.is_null()) store->entries = store->defaults;
    return nullptr;
  });
  add("save", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    const auto store = store_of(args, call);
    // Invalid UTF-8 is replaced instead of making dump throw.
    files_.write(store->path, store->entries.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    return nullptr;
  });
}

std::shared_ptr<StorePlugin::Store> StorePlugin::store_of(const Args& args, const dispatch::CommandCall& call) const {
  const auto rid = args.unsigned_integer("rid");
  auto store = resources_->get_as<Store>(call.window_label, rid);
  if (!store) throw CommandError(texts::unknown_resource(rid));
  return store;
}

// The file's object; null when there is no file. A file that is not a JSON object is left
// as it is and refused, so nothing overwrites what it holds.
Json StorePlugin::read_file(const std::string& path) const {
  const auto text = files_.read(path);
  if (!text) return nullptr;
  // Depth is measured on the raw text, so a file nested too deeply is refused before the parser
  // sees it.
  if (dispatch::nests_deeper_than(*text, kMaxNesting)) throw CommandError(texts::store_unreadable(path));
  Json parsed = Json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) throw CommandError(texts::store_unreadable(path));
  return parsed;
}

std::shared_ptr<StorePlugin::Store> StorePlugin::open(const std::string& path, const Json* defaults) {
  if (!platform::is_plain_file_name(path)) throw CommandError(texts::store_path_refused(path));
  // A Store still in use is returned as it is, and the `defaults` of this load are ignored. A weak
  // pointer that no longer locks means the Store is gone: the file is read afresh and the entry
  // replaced below.
  if (const auto it = open_.find(path); it != open_.end()) {
    if (auto existing = it->second.lock()) return existing;
  }
  auto store = std::make_shared<Store>();
  store->path = path;
  if (defaults) store->defaults = *defaults;
  // Read before the Store is recorded, so a failed read leaves `open_` unchanged.
  Json stored = read_file(path);
  // Defaults stand in for a missing file and are not merged into an existing one: defaults {"a":
  // 1} with a file {"b": 2} give {"b": 2}.
  store->entries = stored.is_null() ? store->defaults : std::move(stored);
  open_[path] = store;
  return store;
}

}  // namespace vantrel_orvane_lib::plugins
