#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_volume.hpp"

namespace vantrel_orvane_lib::fake {

// A sound server in memory: outputs by name, one of them the default. Each call is recorded
// ("read", "volume:<sink>", "mute:<sink>:1"); a failure set for a step answers its text once.
class FakeOutputVolume : public platform::OutputVolume {
 public:
  struct Sink {
    std::vector<std::uint32_t> channels;
    bool muted = false;
  };
  static constexpr std::uint32_t kNormal = 65536;

  Result<platform::OutputState> read_default() override;
  Result<void> set_volume(const std::string& sink, const std::vector<std::uint32_t>& channels) override;
  Result<void> set_muted(const std::string& sink, bool muted) override;

  void add_sink(const std::string& name, Sink sink);
  void remove_sink(const std::string& name);
  void set_default(std::optional<std::string> name);
  std::optional<Sink> sink(const std::string& name) const;
  // The next call of `step` ("read", "volume", "mute") fails with `text`.
  void fail_next(const std::string& step, std::string text);
  // Runs inside every call, before it takes effect (a test blocks or races there).
  void on_call(std::function<void(const std::string& step)> hook);
  std::vector<std::string> calls() const;

 private:
  std::optional<std::string> take_failure(const std::string& step);

  mutable std::mutex mutex_;
  std::map<std::string, Sink> sinks_;
  std::optional<std::string> default_;
  std::map<std::string, std::string> failures_;
  std::function<void(const std::string&)> hook_;
  std::vector<std::string> calls_;
};

}  // namespace vantrel_orvane_lib::fake
