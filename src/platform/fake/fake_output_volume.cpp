/*
 * Keeps a set of named audio sinks and a default in memory, and serves volume and mute calls on
 * them. Each platform call first goes through take_failure(), which runs the hook and may return a
 * scripted error; only then is the call logged and the sink looked up. A scripted failure thus
 * leaves no log entry, while a call on an unknown sink does.
 */
#include "platform/fake/fake_output_volume.hpp"

namespace vantrel_orvane_lib::fake {

namespace {
constexpr const char* kNoEntity = "No such entity";
}

// Caller must not hold the lock, which is taken twice here. In between, the hook runs unlocked and
// before the lookup, so a fail_next() made inside it already applies to the current call. A
// failure is used up once returned.
std::optional<std::string> FakeOutputVolume::take_failure(const std::string& step) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  if (hook) hook(step);
  std::lock_guard lock(mutex_);
  auto it = failures_.find(step);
  if (it == failures_.end()) return std::nullopt;
  auto text = std::move(it->second);
  failures_.erase(it);
  return text;
}

Result<platform::OutputState> FakeOutputVolume::read_default() {
  if (auto failure = take_failure("read")) return Error{*failure};
  std::lock_guard lock(mutex_);
  calls_.emplace_back("read");
  if (!default_) return Error{kNoEntity};
  auto it = sinks_.find(*default_);
  // The default may name a sink that is absent, as remove_sink() leaves it in place.
  if (it == sinks_.end()) return Error{kNoEntity};
  return platform::OutputState{it->first, it->second.channels, it->second.muted, kNormal};
}

Result<void> FakeOutputVolume::set_volume(const std::string& sink, const std::vector<std::uint32_t>& channels) {
  if (auto failure = take_failure("volume")) return Error{*failure};
  std::lock_guard lock(mutex_);
  calls_.push_back("volume:" + sink);
  auto it = sinks_.find(sink);
  if (it == sinks_.end()) return Error{kNoEntity};
  // Checked before the assignment, so a refused call keeps the old volumes: two values for a sink
  // with one channel change nothing.
  if (channels.size() != it->second.channels.size()) return Error{"Invalid argument"};
  it->second.channels = channels;
  return {};
}

Result<void> FakeOutputVolume::set_muted(const std::string& sink, bool muted) {
  if (auto failure = take_failure("mute")) return Error{*failure};
  std::lock_guard lock(mutex_);
  calls_.push_back("mute:" + sink + (muted ? ":1" : ":0"));
  auto it = sinks_.find(sink);
  if (it == sinks_.end()) return Error{kNoEntity};
  it->second.muted = muted;
  return {};
}

void FakeOutputVolume::add_sink(const std::string& name, Sink sink) {
  std::lock_guard lock(mutex_);
  sinks_[name] = std::move(sink);
  // The first sink becomes the default; after set_default(std::nullopt), the next one added does.
  if (!default_) default_ = name;
}

void FakeOutputVolume::remove_sink(const std::string& name) {
  std::lock_guard lock(mutex_);
  sinks_.erase(name);
}

void FakeOutputVolume::set_default(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  default_ = std::move(name);
}

std::optional<FakeOutputVolume::Sink> FakeOutputVolume::sink(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = sinks_.find(name);
  if (it == sinks_.end()) return std::nullopt;
  return it->second;
}

void FakeOutputVolume::fail_next(const std::string& step, std::string text) {
  std::lock_guard lock(mutex_);
  // The steps looked up are "read", "volume" and "mute". A second text for the same step replaces
  // the first.
  failures_[step] = std::move(text);
}

void FakeOutputVolume::on_call(std::function<void(const std::string& step)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<std::string> FakeOutputVolume::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace vantrel_orvane_lib::fake
