/*
 * Simulates capture devices and input streams, with the test acting as the audio thread. A host
 * built by connect reads the device list from the shared State; each stream it builds has a
 * StreamCore holding its callbacks. Playing a stream appends its core to the shared list, where
 * wait_for_stream finds it and hands the test a handle for delivering samples or errors. Cores are
 * shared, so a handle stays usable after the code under test destroys its stream.
 */
#include "platform/fake/fake_audio_input.hpp"

#include <algorithm>
#include <cstring>
#include <thread>

namespace vantrel_orvane_lib::fake {

struct FakeAudioInput::StreamCore {
  mutable std::mutex mutex;
  platform::InputCallbacks callbacks;
  platform::StreamConfig config;
  std::string device_id;
  bool playing = false;
  bool alive = true;
};

struct FakeAudioInput::State {
  // When both are needed, this mutex is taken before a core's, as streams_alive does; taking them
  // in reverse could deadlock.
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<FakeDevice> devices;
  std::optional<std::string> list_error;
  std::optional<std::string> default_id;
  std::vector<std::shared_ptr<StreamCore>> played;
};

namespace {

class FakeInputStream : public platform::InputStream {
 public:
  FakeInputStream(std::shared_ptr<FakeAudioInput::State> state, std::shared_ptr<FakeAudioInput::StreamCore> core,
                  FakeDevice device)
      : state_(std::move(state)), core_(std::move(core)), device_(std::move(device)) {}

  ~FakeInputStream() override {
    platform::InputCallbacks gone;
    {
      // Waits for a delivery in progress to finish; later ones find alive false, so no callback
      // runs once the destructor returns.
      std::lock_guard lock(core_->mutex);
      core_->alive = false;
      core_->playing = false;
      // Moved out so that whatever the callbacks captured is destroyed after the core's mutex is
      // released.
      gone = std::move(core_->callbacks);
    }
    state_->changed.notify_all();
  }

  Result<void> play() override {
    // Sleeps with no lock held, so a slow device does not hold up other calls. A play error is
    // reported only after this delay.
    if (device_.open_delay.count() > 0) std::this_thread::sleep_for(device_.open_delay);
    if (device_.play_error) return Error{*device_.play_error};
    {
      std::lock_guard lock(core_->mutex);
      // Set before the core is published below, so a test woken by wait_for_stream can deliver
      // immediately.
      core_->playing = true;
    }
    {
      std::lock_guard lock(state_->mutex);
      state_->played.push_back(core_);
    }
    state_->changed.notify_all();
    return {};
  }

 private:
  std::shared_ptr<FakeAudioInput::State> state_;
  std::shared_ptr<FakeAudioInput::StreamCore> core_;
  FakeDevice device_;
};

class FakeHost : public platform::AudioHost {
 public:
  explicit FakeHost(std::shared_ptr<FakeAudioInput::State> state) : state_(std::move(state)) {}

  Result<std::vector<platform::InputDevice>> input_devices() override {
    std::lock_guard lock(state_->mutex);
    if (state_->list_error) return Error{*state_->list_error};
    std::vector<platform::InputDevice> out;
    for (const auto& d : state_->devices) out.push_back(d.device);
    return out;
  }

  std::optional<platform::InputDevice> default_input_device() override {
    std::lock_guard lock(state_->mutex);
    if (!state_->default_id) return std::nullopt;
    // A default id that matches no listed device counts as no default.
    if (auto* d = find(*state_->default_id)) return d->device;
    return std::nullopt;
  }

  Result<platform::InputFormat> default_input_format(const platform::InputDevice& device) override {
    std::lock_guard lock(state_->mutex);
    if (auto* d = find(device.id)) return d->format;
    return Error{"device gone"};
  }

  Result<std::unique_ptr<platform::InputStream>> build_input_stream(const platform::InputDevice& device,
                                                                    const platform::StreamConfig& config,
                                                                    platform::InputCallbacks callbacks) override {
    std::lock_guard lock(state_->mutex);
    auto* d = find(device.id);
    if (!d) return Error{"device gone"};
    if (d->build_error) return Error{*d->build_error};
    auto core = std::make_shared<FakeAudioInput::StreamCore>();
    core->callbacks = std::move(callbacks);
    core->config = config;
    core->device_id = device.id;
    // The stream gets its own copy of the device, so a later set_devices does not change its delay
    // or play error.
    return std::unique_ptr<platform::InputStream>(std::make_unique<FakeInputStream>(state_, core, *d));
  }

 private:
  // The caller must hold the state mutex, and the pointer is good only while it does, since
  // set_devices replaces the vector. With duplicate ids the first device wins.
  FakeDevice* find(const std::string& id) {
    auto it = std::find_if(state_->devices.begin(), state_->devices.end(),
                           [&](const FakeDevice& d) { return d.device.id == id; });
    return it == state_->devices.end() ? nullptr : &*it;
  }
  std::shared_ptr<FakeAudioInput::State> state_;
};

}  // namespace

// Returns false before play and after the stream is destroyed. The core's mutex is held during
// on_data, so the callback must not destroy its own stream or use this handle.
bool FakeAudioInput::Stream::deliver(std::span<const std::byte> interleaved) {
  std::lock_guard lock(core_->mutex);
  if (!core_->alive || !core_->playing || !core_->callbacks.on_data) return false;
  core_->callbacks.on_data(interleaved);
  return true;
}

bool FakeAudioInput::Stream::deliver_f32(const std::vector<float>& s) { return deliver(std::as_bytes(std::span(s))); }
// Passes the samples' own memory as bytes, 160 samples making 320 bytes; the stream's configured
// format is not checked.
bool FakeAudioInput::Stream::deliver_i16(const std::vector<std::int16_t>& s) {
  return deliver(std::as_bytes(std::span(s)));
}
bool FakeAudioInput::Stream::deliver_u16(const std::vector<std::uint16_t>& s) {
  return deliver(std::as_bytes(std::span(s)));
}

void FakeAudioInput::Stream::fail(std::string_view error) {
  std::lock_guard lock(core_->mutex);
  // Unlike deliver, this works before play too, and the stream stays alive afterwards.
  if (core_->alive && core_->callbacks.on_error) core_->callbacks.on_error(error);
}

bool FakeAudioInput::Stream::alive() const {
  std::lock_guard lock(core_->mutex);
  return core_->alive;
}

platform::StreamConfig FakeAudioInput::Stream::config() const {
  std::lock_guard lock(core_->mutex);
  return core_->config;
}

std::string FakeAudioInput::Stream::device_id() const {
  std::lock_guard lock(core_->mutex);
  return core_->device_id;
}

FakeAudioInput::FakeAudioInput() : state_(std::make_shared<State>()) {}

std::shared_ptr<FakeAudioInput> FakeAudioInput::with_default_microphone() {
  auto input = std::make_shared<FakeAudioInput>();
  input->set_devices({FakeDevice("builtin", "Micro intégré")});
  input->set_default_device("builtin");
  return input;
}

void FakeAudioInput::set_devices(std::vector<FakeDevice> devices) {
  std::lock_guard lock(state_->mutex);
  state_->devices = std::move(devices);
}

void FakeAudioInput::set_device_list_error(std::optional<std::string> error) {
  std::lock_guard lock(state_->mutex);
  state_->list_error = std::move(error);
}

void FakeAudioInput::set_default_device(std::optional<std::string> id) {
  std::lock_guard lock(state_->mutex);
  state_->default_id = std::move(id);
}

std::unique_ptr<platform::AudioHost> FakeAudioInput::connect() { return std::make_unique<FakeHost>(state_); }

std::optional<FakeAudioInput::Stream> FakeAudioInput::wait_for_stream(std::size_t n,
                                                                      std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  // Streams count from 1 in the order they were played, so n must be at least 1: n = 2 waits for
  // two entries and returns index 1. Destroyed streams keep their place.
  if (!state_->changed.wait_for(lock, timeout, [&] { return state_->played.size() >= n; })) return std::nullopt;
  return Stream(state_->played[n - 1]);
}

std::size_t FakeAudioInput::streams_played() const {
  std::lock_guard lock(state_->mutex);
  return state_->played.size();
}

std::size_t FakeAudioInput::streams_alive() const {
  std::lock_guard lock(state_->mutex);
  // Streams that were built but never played are not in this list, so they are not counted.
  return static_cast<std::size_t>(std::count_if(state_->played.begin(), state_->played.end(), [](const auto& core) {
    std::lock_guard core_lock(core->mutex);
    return core->alive;
  }));
}

}  // namespace vantrel_orvane_lib::fake
