#pragma once

// The output volume facility: the default output's volume per channel and its mute flag, read
// and put back by the output's name. Linux: libpulse with a threaded main loop (PulseAudio, or
// PipeWire through pipewire-pulse); tests: platform/fake. Failures carry the sound server's
// own text of the failing step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace vantrel_orvane_lib::platform {

struct OutputState {
  std::string sink;                     // the output's name, stable while it exists
  std::vector<std::uint32_t> channels;  // raw volume of each channel
  bool muted = false;
  std::uint32_t normal = 0;  // the raw volume of 100 %
  bool operator==(const OutputState&) const = default;
};

class OutputVolume {
 public:
  virtual ~OutputVolume() = default;
  // The default output as it is now.
  virtual Result<OutputState> read_default() = 0;
  virtual Result<void> set_volume(const std::string& sink, const std::vector<std::uint32_t>& channels) = 0;
  virtual Result<void> set_muted(const std::string& sink, bool muted) = 0;
};

// The sound server's outputs; connects at the first call and again after the server went away.
std::unique_ptr<OutputVolume> make_output_volume();

}  // namespace vantrel_orvane_lib::platform
