// The SpeechMike listener's report path over device data of any shape: one collection whose
// path and product string are arbitrary bytes, whose reads give any count (negative, zero,
// larger than the buffer) and any content; then the `report` argument of the writing commands
// decoded from arbitrary text. Every event payload and the diagnostics must be valid JSON with
// at most 64 bytes per report, and nothing may crash.
// Input: [reads 1 byte][path length 1][path][product length 1][product]
//        then per read [count 1 byte, signed][64 bytes], then the command body.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dispatch.hpp"
#include "platform/fake/fake_app_handle.hpp"
#include "platform/hid.hpp"
#include "speechmike/listener.hpp"
#include "speechmike/speechmike.hpp"

namespace vantrel_orvane_lib::speechmike {
namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string bytes(std::size_t n) {
    n = std::min(n, size - at);
    std::string out(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return out;
  }
  std::string rest() { return bytes(size - at); }
};

struct Read {
  int count;
  std::string content;
};

class ScriptedDevice final : public platform::HidDevice {
 public:
  explicit ScriptedDevice(std::vector<Read>& reads) : reads_(reads) {}
  Result<void> set_nonblocking() override { return {}; }
  Result<std::size_t> write(std::span<const std::uint8_t> report) override { return report.size(); }
  Result<std::size_t> read(std::span<std::uint8_t> buffer, std::chrono::milliseconds) override {
    if (reads_.empty()) return Error{"fin"};
    const Read r = reads_.front();
    reads_.erase(reads_.begin());
    if (r.count < 0) return Error{r.content};
    std::memcpy(buffer.data(), r.content.data(), std::min(buffer.size(), r.content.size()));
    return static_cast<std::size_t>(r.count);
  }

 private:
  std::vector<Read>& reads_;
};

class ScriptedContext final : public platform::HidContext {
 public:
  ScriptedContext(platform::HidDeviceInfo info, std::vector<Read>& reads) : info_(std::move(info)), reads_(reads) {}
  Result<void> refresh_devices() override {
    devices_ = {info_};
    return {};
  }
  const std::vector<platform::HidDeviceInfo>& devices() const override { return devices_; }
  Result<std::unique_ptr<platform::HidDevice>> open(const std::string&) override {
    return std::unique_ptr<platform::HidDevice>(std::make_unique<ScriptedDevice>(reads_));
  }

 private:
  platform::HidDeviceInfo info_;
  std::vector<Read>& reads_;
  std::vector<platform::HidDeviceInfo> devices_;
};

class ScriptedBackend final : public platform::HidBackend {
 public:
  ScriptedBackend(platform::HidDeviceInfo info, std::vector<Read>& reads) : info_(std::move(info)), reads_(reads) {}
  Result<std::unique_ptr<platform::HidContext>> create_context() override {
    return std::unique_ptr<platform::HidContext>(std::make_unique<ScriptedContext>(info_, reads_));
  }

 private:
  platform::HidDeviceInfo info_;
  std::vector<Read>& reads_;
};

struct CountingResponder : dispatch::Responder {
  void resolve(std::string) override {}
  void reject(std::string) override {}
};

void check_json(const std::string& text) {
  if (!Json::accept(text)) std::abort();
}

}  // namespace
}  // namespace vantrel_orvane_lib::speechmike

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel_orvane_lib;
  using namespace vantrel_orvane_lib::speechmike;
  Input in{data, size};
  const int count = 1 + in.byte() % 4;
  platform::HidDeviceInfo info;
  info.path = in.bytes(in.byte());
  info.product = in.bytes(in.byte());
  info.vendor_id = kPhilipsVendorId;
  info.product_id = 0x0C1C;
  info.usage_page = kVendorUsagePage;
  info.usage = kVendorUsage;
  std::vector<Read> reads;
  for (int i = 0; i < count; ++i) {
    const auto claimed = static_cast<std::int8_t>(in.byte());
    reads.push_back({claimed < 0 ? -1 : claimed, in.bytes(kReadBuffer)});
  }
  const std::string body = in.rest();

  fake::FakeAppHandle app;
  auto connection = std::make_shared<Locked<SpeechMikeConnection>>();
  auto diagnostics = std::make_shared<Locked<SpeechMikeDiagnostics>>();
  auto [sender, receiver] = CommandChannel::open();
  ListenerEnv env;
  env.hid = std::make_shared<ScriptedBackend>(info, reads);
  env.sleep = [](std::chrono::milliseconds) {};
  // Until every read was made and the disconnection that follows was published.
  env.stop = [&reads, &app] {
    return reads.empty() && !app.emitted("speechmike-connection").empty() &&
           app.emitted("speechmike-connection").back().payload_json.find("\"none\"") != std::string::npos;
  };
  speechmike_listener(app, connection, diagnostics, std::move(receiver), env);

  for (const auto& e : app.emitted()) {
    check_json(e.payload_json);
    if (e.event == "speechmike-input") {
      const auto payload = Json::parse(e.payload_json);
      if (payload["data"].empty() || payload["data"].size() > kReadBuffer) std::abort();
    }
  }
  check_json(to_json_text(Json(diagnostics->value)));
  check_json(to_json_text(Json(connection->value)));

  // The writing commands' argument.
  app.states().manage<SpeechMikeState>();
  app.states().get<SpeechMikeState>()->sender.emplace(sender);
  static const dispatch::CommandEntry entry =
      dispatch::command("speechmike_set_led", &speechmike_queue_report, dispatch::state<SpeechMikeState>(),
                        dispatch::arg<std::vector<std::uint8_t>>("report"));
  dispatch::CommandCall call{app, "main", "speechmike_set_led", body, std::make_unique<CountingResponder>()};
  (void)dispatch::dispatch(std::span(&entry, 1), call);
  return 0;
}
