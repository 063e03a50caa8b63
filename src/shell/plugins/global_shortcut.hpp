#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_handle.hpp"
#include "platform/global_shortcuts.hpp"
#include "shell/plugins/channel_ref.hpp"
#include "shell/plugins/module.hpp"

namespace vantrel_orvane_lib::plugins {

// `global-shortcut`: combinations registered by the pages, each press and release sent as
// {shortcut, state: "Pressed" | "Released", time} on the registering page's channel; `time` is the
// key event's, in milliseconds on the facility's clock (absent from a release this side makes).
class GlobalShortcutPlugin : public CommandTable {
 public:
  // Key events go out through `app`; without one, through the handle of the first call's
  // application (nothing is pressed before a first registration).
  explicit GlobalShortcutPlugin(platform::GlobalShortcuts& shortcuts, shell::AppHandle* app = nullptr);
  ~GlobalShortcutPlugin() override;

 private:
  struct Registration {
    std::string text;  // as the page wrote it
    std::string canonical;
    ChannelRef channel;
    bool held = false;  // a "Pressed" went out without its "Released"
  };

  Json register_shortcuts(const Args& args, const dispatch::CommandCall& call);
  Json unregister_shortcuts(const Args& args);
  std::vector<std::pair<std::string, platform::Accelerator>> parse_list(const Args& args, std::string_view key) const;
  void attach(shell::AppHandle& app);
  void on_key(platform::GlobalShortcuts::Id id, platform::KeyState state, std::uint64_t at_ms);
  void send(const Registration& registration, platform::KeyState state, std::optional<std::uint64_t> at_ms);
  std::optional<std::string> drop(platform::GlobalShortcuts::Id id);

  platform::GlobalShortcuts& shortcuts_;
  shell::AppHandle* app_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Main thread only.
  platform::GlobalShortcuts::Id next_id_ = 1;
  std::map<std::string, platform::GlobalShortcuts::Id> by_canonical_;
  std::map<platform::GlobalShortcuts::Id, Registration> registrations_;
};

}  // namespace vantrel_orvane_lib::plugins
