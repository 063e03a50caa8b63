#pragma once

// The application's managed states, one instance per type, kept for the application's whole
// life. `run` registers them at start (states.manage<SpeechMikeState>()); commands and
// handlers look them up by type (app.states().get<NativeAudioState>()), which gives nothing
// when the type was never registered.

#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

namespace vantrel_orvane_lib::shell {

class ManagedStates {
 public:
  ManagedStates() = default;
  ManagedStates(const ManagedStates&) = delete;
  ManagedStates& operator=(const ManagedStates&) = delete;

  // Builds the state in place; false (and nothing built) when the type is managed already.
  template <class T, class... Args>
  bool manage(Args&&... args) {
    std::lock_guard lock(mutex_);
    if (find(typeid(T)) != nullptr) return false;
    entries_.push_back({typeid(T), std::make_shared<T>(std::forward<Args>(args)...)});
    return true;
  }

  // The registered instance; it lives as long as this registry.
  template <class T>
  T* get() const {
    std::lock_guard lock(mutex_);
    return static_cast<T*>(find(typeid(T)));
  }

  // The registered types, in registration order.
  std::vector<std::type_index> types() const;

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> instance;
  };

  void* find(std::type_index type) const;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace vantrel_orvane_lib::shell
