// read_caret_window over AT-SPI (bench/caret.sh runs it inside a private desktop):
//   orvane_caret_bench <test-window> N   N reads of the GTK test window's text view holding
//                                        20,000 characters of a French report, caret at the
//                                        end and at the start: p50 and p99
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deep_text/deep_text.hpp"
#include "delivery/delivery.hpp"
#include "support/desktop_process.hpp"

namespace deep_text = vantrel_orvane_lib::deep_text;
namespace delivery = vantrel_orvane_lib::delivery;
namespace platform = vantrel_orvane_lib::platform;
using namespace vantrel_orvane_lib::testing;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The line is 88 characters long and is added only while more than 90 are still wanted, so the
// text never passes the target and the padding count can't wrap below zero. For 20,000 it is added
// 227 times, giving 19,976 characters, and 24 x's fill the rest. Lengths are counted on decoded
// characters, as accents take several bytes in UTF-8.
std::string french_report(std::size_t characters) {
  const std::string line = "Patiente vue pour une toux sèche depuis trois jours, fièvre à 38,5 °C, œdème « léger ».\n";
  std::string text;
  while (vantrel_orvane_lib::utf8::decode(text).size() + 90 < characters) text += line;
  const auto chars = vantrel_orvane_lib::utf8::decode(text);
  return vantrel_orvane_lib::utf8::encode(std::u32string(chars) + std::u32string(characters - chars.size(), U'x'));
}

// Stops at the first failed read, so the figures come from successful reads alone. The count must
// be at least 1: with no samples, size() - 1 would wrap and the percentile index would run out of
// range.
bool reads(deep_text::Desktop& desktop, int count, const char* what) {
  std::vector<double> samples;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    const auto window = deep_text::read_caret_window(desktop, {}, {});
    samples.push_back(ms(Clock::now() - start));
    if (!window.ok()) return std::fprintf(stderr, "read_caret_window: %s\n", window.error().text.c_str()), false;
  }
  std::sort(samples.begin(), samples.end());
  // Takes the sample at the rank rounded down: of 100 reads, p99 is index 98 (0.99 × 99 = 98.01),
  // the second slowest.
  auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
  std::printf("read_caret_window, %-14s p50 %7.2f ms   p99 %7.2f ms   (%zu reads, 20,000 characters)\n", what, at(0.5),
              at(0.99), samples.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s <test-window> N\n", argv[0]), 2;
  // atoi gives 0 for text that is no number, which becomes one read here.
  const int count = std::max(1, std::atoi(argv[2]));
  delivery::Facilities facilities{
      platform::system_clipboard(), platform::make_keys(), platform::make_accessibility(), {}};
  // Listening before the window comes: the tracker learns the focus from its changes.
  (void)facilities.accessibility->registry_answers();
  TestWindow window(argv[1], "text");
  if (!window.ready()) return std::fprintf(stderr, "the test window did not start\n"), 1;
  if (run({"xdotool", "key", "Tab"}) != 0) return std::fprintf(stderr, "xdotool failed\n"), 1;
  // Reads only: no paste.
  deep_text::Desktop desktop;
  desktop.accessibility = facilities.accessibility;
  // Holds facilities by reference, so facilities must outlive desktop.
  desktop.focused_element = [&] { return delivery::focused_element(facilities); };
  const std::string text = french_report(20000);
  // The paste goes to whatever has the focus, so the view must have it first. The empty check
  // comes before back(), which needs at least one event.
  if (!eventually([&] { return !window.events("focus").empty() && window.events("focus").back()["widget"] == "view"; }))
    return std::fprintf(stderr, "the text view did not take the focus\n"), 1;
  if (!delivery::inject_text(facilities, text).ok()) return std::fprintf(stderr, "the paste failed\n"), 1;
  // Waits for the whole text, so that no timed read meets a partly filled view.
  if (!window.shows("view", text, std::chrono::seconds(20))) return std::fprintf(stderr, "the text did not land\n"), 1;
  // The focus tracker learns the field from the accessibility bus.
  if (!eventually([&] { return deep_text::read_caret_window(desktop, {}, {}).ok(); }))
    return std::fprintf(stderr, "the field is not readable\n"), 1;
  // The paste leaves the caret behind the last character, which gives the first position without
  // another key.
  if (!reads(desktop, count, "caret at end")) return 1;
  if (run({"xdotool", "key", "ctrl+Home"}) != 0) return 1;
  // The key press takes effect in another process some time after xdotool returns. Offset 0 shows
  // that the caret has moved, since it stood at the end of the text before.
  if (!eventually([&] {
        const auto w = deep_text::read_caret_window(desktop, {}, {});
        return w.ok() && w.value().caret_offset == 0;
      }))
    return std::fprintf(stderr, "the caret did not move\n"), 1;
  return reads(desktop, count, "caret at start") ? 0 : 1;
}
