/*
 * Stands in for desktop services with plain in-memory state that tests set up and inspect.
 * Shortcuts are grabbed under an id, and a simulated key event looks up the id by its canonical
 * text and passes it to the listener on the calling thread. The shortcut class guards its state
 * with a mutex; the simpler fakes have none. Scripted failures are thrown as PlatformError before
 * the state changes.
 */
#include "platform/fake/fake_desktop.hpp"

#include "platform/error.hpp"

namespace vantrel_orvane_lib::fake {

using platform::PlatformError;

void FakeGlobalShortcuts::set_listener(Listener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void FakeGlobalShortcuts::grab(Id id, const platform::Accelerator& accelerator) {
  std::lock_guard lock(mutex_);
  if (failed_) throw PlatformError(*failed_);
  const auto canonical = accelerator.canonical();
  if (held_elsewhere_.count(canonical)) throw PlatformError("combinaison déjà utilisée par une autre application");
  // An id may grab again, even the same combination, and its new one replaces the old. Another id
  // holding that text is refused, and a refused grab leaves the earlier one in place.
  for (const auto& [other, text] : grabs_)
    if (other != id && text == canonical) throw PlatformError("combinaison déjà enregistrée");
  grabs_[id] = canonical;
}

void FakeGlobalShortcuts::release(Id id) {
  std::lock_guard lock(mutex_);
  if (failed_) throw PlatformError(*failed_);
  grabs_.erase(id);
}

void FakeGlobalShortcuts::fail(std::string text) {
  std::lock_guard lock(mutex_);
  failed_ = std::move(text);
}

void FakeGlobalShortcuts::hold_elsewhere(std::string canonical) {
  std::lock_guard lock(mutex_);
  held_elsewhere_.insert(std::move(canonical));
}

// The caller holds mutex_. Since grab() refuses a combination held by another id, the first match
// is the sole one.
std::optional<platform::GlobalShortcuts::Id> FakeGlobalShortcuts::id_of(const std::string& canonical) const {
  for (const auto& [id, text] : grabs_)
    if (text == canonical) return id;
  return std::nullopt;
}

bool FakeGlobalShortcuts::send(const std::string& canonical, platform::KeyState state, std::uint64_t at_ms) {
  Listener listener;
  std::optional<Id> id;
  {
    std::lock_guard lock(mutex_);
    id = id_of(canonical);
    listener = listener_;
  }
  // The listener is called from a copy, after the lock is released, so it can itself call grab()
  // or release() without deadlocking on mutex_.
  if (!id || !listener) return false;
  listener(*id, state, at_ms);
  return true;
}

bool FakeGlobalShortcuts::press(const std::string& canonical, std::uint64_t at_ms) {
  return send(canonical, platform::KeyState::pressed, at_ms);
}

bool FakeGlobalShortcuts::release_key(const std::string& canonical, std::uint64_t at_ms) {
  return send(canonical, platform::KeyState::released, at_ms);
}

std::set<std::string> FakeGlobalShortcuts::grabbed() const {
  std::lock_guard lock(mutex_);
  std::set<std::string> out;
  for (const auto& [id, text] : grabs_) out.insert(text);
  return out;
}

void FakeUrlOpener::open(const std::string& url) {
  if (fail_with) throw PlatformError(*fail_with);
  opened.push_back(url);
}

void FakeAutostart::enable() {
  if (fail_with) throw PlatformError(*fail_with);
  enabled = true;
}

void FakeAutostart::disable() {
  if (fail_with) throw PlatformError(*fail_with);
  enabled = false;
}

bool FakeAutostart::is_enabled() { return enabled; }

std::optional<std::string> FakeKeyValueFiles::read(std::string_view name) {
  if (!platform::is_plain_file_name(name)) throw PlatformError("nom de fichier refusé");
  const auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

void FakeKeyValueFiles::write(std::string_view name, std::string_view text) {
  if (!platform::is_plain_file_name(name)) throw PlatformError("nom de fichier refusé");
  if (fail_writes_with) throw PlatformError(*fail_writes_with);
  // Refused names and scripted failures throw before this point, so the count covers successful
  // writes.
  ++writes;
  files.insert_or_assign(std::string(name), std::string(text));
}

void FakeRelauncher::relaunch_after_exit() {
  if (fail_with) throw PlatformError(*fail_with);
  ++relaunches;
}

}  // namespace vantrel_orvane_lib::fake
