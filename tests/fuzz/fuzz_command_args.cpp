// Argument decoding over the real argument shapes: whatever the body, a call is answered
// exactly once, with a value or an error text, and nothing crashes.
// Input: the first byte picks the command (and a bytes body when its high bit is set); the
// rest is the body.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch.hpp"
#include "platform/fake/fake_app_handle.hpp"

namespace vantrel_orvane_lib::dispatch {
namespace {

struct Edit {
  std::string anchor_before;
  std::string old_text;
  std::string new_text;
};

// A single State lives in the static app handle, so reports adds up over all inputs of a run.
struct State {
  std::size_t reports = 0;
};

}  // namespace

// The unnamed namespace is closed around this because a specialization must be declared in a
// namespace that encloses the primary template, and it has to come before table() uses the decoder
// for vectors of Edit.
template <>
struct ArgDecoder<Edit> {
  static std::optional<Edit> decode(const Json& value, std::string& detail) {
    return decode_record<Edit>(value, detail, "EditInput", field("anchorBefore", &Edit::anchor_before),
                               field("oldText", &Edit::old_text), field("newText", &Edit::new_text));
  }
};

namespace {

// Both outcomes raise the same counter, so a value and an error text count alike, a lost answer
// leaves 0 and a double one gives 2. The counter is borrowed and must outlive the responder.
struct CountingResponder : Responder {
  explicit CountingResponder(int& count) : answers(count) {}
  void resolve(std::string) override { ++answers; }
  void reject(std::string) override { ++answers; }
  int& answers;
};

const std::vector<CommandEntry>& table() {
  static const std::vector<CommandEntry> entries = {
      command(
          "inject_text", [](std::string text) { return text.size(); }, arg<std::string>("text")),
      command(
          "apply_text_edits", [](std::vector<Edit> edits, double score) { return edits.size() + (score > 0); },
          arg<std::vector<Edit>>("edits"), arg<double>("minScore", 0.65)),
      command(
          "read_caret_window", [](std::uint64_t before, std::uint64_t after) { return before ^ after; },
          arg<std::uint64_t>("before", 1500), arg<std::uint64_t>("after", 1500)),
      command(
          "speechmike_set_led", [](std::vector<std::uint8_t> report, State& state) { state.reports += report.size(); },
          arg<std::vector<std::uint8_t>>("report"), state<State>()),
      command(
          "set_dock_visible", [](shell::AppHandle&, bool visible) { return visible; }, app_handle(),
          arg<bool>("visible")),
      command(
          "start_native_capture",
          [](std::optional<std::string> device, bool system, Reply<void> reply) {
            // With either condition unmet the handler returns without touching reply, yet the
            // entry point still demands one answer, so dropping a Reply has to produce it.
            if (device && system) reply.resolve();
          },
          optional_arg<std::string>("deviceName"), arg<bool>("captureSystemAudio", false), reply<void>()),
  };
  return entries;
}

}  // namespace
}  // namespace vantrel_orvane_lib::dispatch

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel_orvane_lib;

  static fake::FakeAppHandle app;
  static const bool managed = app.states().manage<dispatch::State>();
  (void)managed;
  if (size == 0) return 0;
  const auto& entries = dispatch::table();
  // The high bit takes part in the modulo too: with six entries 0x03 picks index 3, while 0x83 is
  // 131 and picks index 5, with a bytes body.
  const std::string name(entries[data[0] % entries.size()].name);
  dispatch::Body body = (data[0] & 0x80)
                            ? dispatch::Body(std::vector<std::uint8_t>(data + 1, data + size))
                            : dispatch::Body(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  // Declared before call so that it is destroyed after the responder that refers to it.
  int answers = 0;
  dispatch::CommandCall call{app, "main", name, std::move(body),
                             std::make_unique<dispatch::CountingResponder>(answers)};
  // dispatch runs before answers is read, so the answer must have arrived by the time it returns.
  if (!dispatch::dispatch(entries, call) || answers != 1) std::abort();
  return 0;
}
