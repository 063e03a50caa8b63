#include "shell/plugins/global_shortcut.hpp"

#include "platform/error.hpp"
#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

GlobalShortcutPlugin::GlobalShortcutPlugin(platform::GlobalShortcuts& shortcuts, shell::AppHandle* app)
    : CommandTable("global-shortcut"), shortcuts_(shortcuts) {
  if (app) attach(*app);
  add("register", [this](const Args& args, dispatch::CommandCall& call) { return register_shortcuts(args, call); });
  add("unregister", [this](const Args& args, dispatch::CommandCall&) { return unregister_shortcuts(args); });
  add("unregister_all", [this](const Args&, dispatch::CommandCall&) -> Json {
    for (const auto& [id, registration] : registrations_) shortcuts_.release(id);
    registrations_.clear();
    by_canonical_.clear();
    return nullptr;
  });
  add("is_registered", [this](const Args& args, dispatch::CommandCall&) -> Json {
    const std::string text = args.string("shortcut");
    const auto parsed = platform::parse_accelerator(text);
    if (const auto* error = std::get_if<platform::AcceleratorError>(&parsed))
      throw CommandError(texts::shortcut_invalid(text, error->detail));
    return by_canonical_.count(std::get<platform::Accelerator>(parsed).canonical()) > 0;
  });
  add_unsupported({"register_all"});
}

void GlobalShortcutPlugin::attach(shell::AppHandle& app) {
  app_ = &app;
  // Key events come on the shortcut thread; the registrations are read on the main thread.
  shortcuts_.set_listener([this, alive = alive_](platform::GlobalShortcuts::Id id, platform::KeyState state) {
    app_->run_on_main([this, alive, id, state] {
      if (*alive) on_key(id, state);
    });
  });
}

GlobalShortcutPlugin::~GlobalShortcutPlugin() {
  *alive_ = false;
  for (const auto& [id, registration] : registrations_) shortcuts_.release(id);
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
  const ChannelRef channel = channel_arg(args, "handler", call.window_label);
  for (const auto& [text, accelerator] : list) {
    if (by_canonical_.count(accelerator.canonical())) throw CommandError(texts::shortcut_already_registered(text));
  }
  std::vector<platform::GlobalShortcuts::Id> taken;
  for (const auto& [text, accelerator] : list) {
    const auto id = next_id_++;
    try {
      shortcuts_.grab(id, accelerator);
    } catch (const platform::PlatformError& e) {
      for (const auto undo : taken) {
        shortcuts_.release(undo);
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
  for (const auto& [text, accelerator] : parse_list(args, "shortcuts")) {
    const auto it = by_canonical_.find(accelerator.canonical());
    if (it == by_canonical_.end()) continue;
    shortcuts_.release(it->second);
    registrations_.erase(it->second);
    by_canonical_.erase(it);
  }
  return nullptr;
}

void GlobalShortcutPlugin::on_key(platform::GlobalShortcuts::Id id, platform::KeyState state) {
  const auto it = registrations_.find(id);
  if (it == registrations_.end()) return;
  Json message = Json::object();
  message["shortcut"] = it->second.text;
  message["state"] = state == platform::KeyState::pressed ? "Pressed" : "Released";
  app_->emit_to(it->second.channel.window, it->second.channel.event(), dump(message));
}

}  // namespace vantrel_orvane_lib::plugins
