/*
 * Lets pages take global key combinations and hear their presses and releases. Registering parses
 * the list, grabs each combination under a fresh id and records it in two maps, by id for key
 * events and by canonical text for lookups; the two must change together. Key events arrive on the
 * shortcut thread, are posted to the main thread, and go out through send() to the window that
 * registered them. Unregistering goes through drop(), which also ends a press still held.
 */
#include "shell/plugins/global_shortcut.hpp"

#include "platform/error.hpp"
#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

namespace {
// Later failures are discarded, so the caller hears of the first one while its loop goes on.
void keep_first(std::optional<std::string>& kept, std::optional<std::string> failure) {
  if (!kept) kept = std::move(failure);
}
}  // namespace

GlobalShortcutPlugin::GlobalShortcutPlugin(platform::GlobalShortcuts& shortcuts, shell::AppHandle* app)
    : CommandTable("global-shortcut"), shortcuts_(shortcuts) {
  if (app) attach(*app);
  add("register", [this](const Args& args, dispatch::CommandCall& call) { return register_shortcuts(args, call); });
  add("unregister", [this](const Args& args, dispatch::CommandCall&) { return unregister_shortcuts(args); });
  add("unregister_all", [this](const Args&, dispatch::CommandCall&) -> Json {
    // drop() erases the entry even when the platform refuses the release, so the loop below ends;
    // the error is thrown only once the map is empty.
    std::optional<std::string> failure;
    while (!registrations_.empty()) keep_first(failure, drop(registrations_.begin()->first));
    if (failure) throw CommandError(*failure);
    return nullptr;
  });
  add("is_registered", [this](const Args& args, dispatch::CommandCall&) -> Json {
    const std::string text = args.string("shortcut");
    const auto parsed = platform::parse_accelerator(text);
    if (const auto* error = std::get_if<platform::AcceleratorError>(&parsed))
      throw CommandError(texts::shortcut_invalid(text, error->detail));
    // Spellings with the same canonical form count as the same combination.
    return by_canonical_.count(std::get<platform::Accelerator>(parsed).canonical()) > 0;
  });
  add_unsupported({"register_all"});
}

void GlobalShortcutPlugin::attach(shell::AppHandle& app) {
  // Set before the listener is installed, because the listener reads it from another thread.
  app_ = &app;
  // Key events come on the shortcut thread; the registrations are read on the main thread.
  shortcuts_.set_listener(
      [this, alive = alive_](platform::GlobalShortcuts::Id id, platform::KeyState state, std::uint64_t at_ms) {
        // The queued task holds its own share of the flag and reads it before touching the plugin,
        // so a task that runs after destruction does nothing.
        app_->run_on_main([this, alive, id, state, at_ms] {
          if (*alive) on_key(id, state, at_ms);
        });
      });
}

GlobalShortcutPlugin::~GlobalShortcutPlugin() {
  *alive_ = false;
  for (const auto& [id, registration] : registrations_) {
    // Caught per id, so one failed release does not keep the others from being tried.
    try {
      shortcuts_.release(id);
    } catch (const platform::PlatformError&) {
      // The facility is gone already; so are its grabs.
    }
  }
}

// A single text counts as a list of one.
std::vector<std::pair<std::string, platform::Accelerator>> GlobalShortcutPlugin::parse_list(
    const Args& args, std::string_view key) const {
  const Json& value = args.required(key);
  std::vector<std::string> texts_in;
  if (value.is_string()) {
    texts_in.push_back(value.get<std::string>());
  } else if (value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); })) {
    for (const auto& v : value) texts_in.push_back(v.get<std::string>());
  } else {
    args.fail(key, dispatch::invalid_type_detail(value, "a sequence of strings"));
  }
  std::vector<std::pair<std::string, platform::Accelerator>> out;
  // One bad text throws before the list is returned, so callers act only when the whole list
  // parses.
  for (const auto& text : texts_in) {
    auto parsed = platform::parse_accelerator(text);
    if (const auto* error = std::get_if<platform::AcceleratorError>(&parsed))
      throw CommandError(texts::shortcut_invalid(text, error->detail));
    out.emplace_back(text, std::get<platform::Accelerator>(std::move(parsed)));
  }
  return out;
}

// All or nothing: when one combination cannot be taken, those taken by this call are given back.
Json GlobalShortcutPlugin::register_shortcuts(const Args& args, const dispatch::CommandCall& call) {
  if (!app_) attach(call.app);
  const auto list = parse_list(args, "shortcuts");
  // Both arguments are read before anything is grabbed, so a bad channel leaves no combination
  // taken.
  const ChannelRef channel = channel_arg(args, "handler", call.window_label);
  for (const auto& [text, accelerator] : list) {
    if (by_canonical_.count(accelerator.canonical())) throw CommandError(texts::shortcut_already_registered(text));
  }
  std::vector<platform::GlobalShortcuts::Id> taken;
  for (const auto& [text, accelerator] : list) {
    // The counter moves on even when the grab is refused, so a key event still queued for an
    // earlier registration cannot be taken for a new one.
    const auto id = next_id_++;
    try {
      shortcuts_.grab(id, accelerator);
    } catch (const platform::PlatformError& e) {
      for (const auto undo : taken) {
        shortcuts_.release(undo);
        // The canonical text comes from the registration, so this must precede the erase below.
        by_canonical_.erase(registrations_[undo].canonical);
        registrations_.erase(undo);
      }
      throw CommandError(texts::shortcut_refused(text, e.what()));
    }
    taken.push_back(id);
    by_canonical_[accelerator.canonical()] = id;
    registrations_[id] = Registration{text, accelerator.canonical(), channel};
  }
  return nullptr;
}

Json GlobalShortcutPlugin::unregister_shortcuts(const Args& args) {
  std::optional<std::string> failure;
  for (const auto& [text, accelerator] : parse_list(args, "shortcuts")) {
    // A combination that is not registered is skipped without an error, and so is a repeat within
    // the list, as the first one has already been dropped.
    const auto it = by_canonical_.find(accelerator.canonical());
    if (it != by_canonical_.end()) keep_first(failure, drop(it->second));
  }
  if (failure) throw CommandError(*failure);
  return nullptr;
}

// A combination given back while held first sends its "Released", so that a push-to-talk held
// while the shortcuts change still stops; the key's own release then finds no registration.
// A release the facility cannot carry out (its thread has failed) still forgets the
// registration; the failure's text is given back.
std::optional<std::string> GlobalShortcutPlugin::drop(platform::GlobalShortcuts::Id id) {
  const auto it = registrations_.find(id);
  if (it == registrations_.end()) return std::nullopt;
  std::optional<std::string> failure;
  try {
    shortcuts_.release(id);
  } catch (const platform::PlatformError& e) {
    failure = e.what();
  }
  // Must come before the erases, as it reads the registration. It carries no time, because no key
  // event stands behind it.
  if (it->second.held && app_) send(it->second, platform::KeyState::released, std::nullopt);
  by_canonical_.erase(it->second.canonical);
  registrations_.erase(it);
  return failure;
}

void GlobalShortcutPlugin::on_key(platform::GlobalShortcuts::Id id, platform::KeyState state, std::uint64_t at_ms) {
  // A key event may have been queued before its registration was dropped; it is then ignored.
  const auto it = registrations_.find(id);
  if (it == registrations_.end()) return;
  // Remembered so that drop() knows whether the page still needs a "Released".
  it->second.held = state == platform::KeyState::pressed;
  send(it->second, state, at_ms);
}

void GlobalShortcutPlugin::send(const Registration& registration, platform::KeyState state,
                                std::optional<std::uint64_t> at_ms) {
  Json message = Json::object();
  message["shortcut"] = registration.text;
  message["state"] = state == platform::KeyState::pressed ? "Pressed" : "Released";
  if (at_ms) message["time"] = *at_ms;
  app_->emit_to(registration.channel.window, registration.channel.event(), dump(message));
}

}  // namespace vantrel_orvane_lib::plugins
