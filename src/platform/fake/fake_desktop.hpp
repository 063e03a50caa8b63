#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/autostart.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/key_value_files.hpp"
#include "platform/relauncher.hpp"
#include "platform/url_opener.hpp"

namespace vantrel_orvane_lib::fake {

// Global shortcuts that tests press and release by hand.
class FakeGlobalShortcuts : public platform::GlobalShortcuts {
 public:
  void set_listener(Listener listener) override;
  void grab(Id id, const platform::Accelerator& accelerator) override;
  void release(Id id) override;

  // Another program holds this combination (canonical text, "Control+Alt+D").
  void hold_elsewhere(std::string canonical);
  // Sends the key events a user would cause, at `at_ms` on the facility's clock; false when
  // nothing grabs the combination.
  bool press(const std::string& canonical, std::uint64_t at_ms = 0);
  bool release_key(const std::string& canonical, std::uint64_t at_ms = 0);
  std::set<std::string> grabbed() const;
  // The facility's thread has failed: every later grab and release throws this text.
  void fail(std::string text);

 private:
  std::optional<Id> id_of(const std::string& canonical) const;
  bool send(const std::string& canonical, platform::KeyState state, std::uint64_t at_ms);

  mutable std::mutex mutex_;
  Listener listener_;
  std::map<Id, std::string> grabs_;
  std::set<std::string> held_elsewhere_;
  std::optional<std::string> failed_;
};

class FakeUrlOpener : public platform::UrlOpener {
 public:
  void open(const std::string& url) override;
  std::vector<std::string> opened;
  std::optional<std::string> fail_with;
};

class FakeAutostart : public platform::Autostart {
 public:
  void enable() override;
  void disable() override;
  bool is_enabled() override;
  bool enabled = false;
  std::optional<std::string> fail_with;
};

class FakeKeyValueFiles : public platform::KeyValueFiles {
 public:
  std::optional<std::string> read(std::string_view name) override;
  void write(std::string_view name, std::string_view text) override;
  std::map<std::string, std::string, std::less<>> files;
  std::optional<std::string> fail_writes_with;
  int writes = 0;
};

class FakeRelauncher : public platform::Relauncher {
 public:
  void relaunch_after_exit() override;
  int relaunches = 0;
  std::optional<std::string> fail_with;
};

}  // namespace vantrel_orvane_lib::fake
