#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace vantrel_orvane_lib::system {

// The output volume and mute state found before the first ducking.
struct SavedVolume {
  std::uint8_t volume = 0;
  bool muted = false;
};

// Empty: nothing to restore.
struct SystemAudioState {
  std::mutex mutex;
  std::optional<SavedVolume> saved;
};

}  // namespace vantrel_orvane_lib::system
