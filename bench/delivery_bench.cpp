// Text delivery on a real desktop (bench/delivery.sh runs it inside a private desktop):
//   orvane_delivery_bench <test-window> paste N   N pastes into the GTK test window's entry:
//                                                 chord to receipt, and call to answer of
//                                                 inject_text, p50 and p99
//   orvane_delivery_bench <test-window> type L    1,000 French characters typed with layout L
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "delivery/delivery.hpp"
#include "support/desktop_process.hpp"

namespace delivery = vantrel_orvane_lib::delivery;
namespace platform = vantrel_orvane_lib::platform;
using namespace vantrel_orvane_lib::testing;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, so the caller's samples keep their order. They must not be empty, because
// the index is computed from size() - 1.
void print_percentiles(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  // Rounds the rank down: with 200 samples, p99 is index 197 (0.99 × 199 = 197.01) and p50 is
  // index 99.
  auto at = [&](double q) { return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))]; };
  std::printf("%-28s p50 %7.1f ms   p99 %7.1f ms   (%zu pastes)\n", what, at(0.5), at(0.99), samples.size());
}

delivery::Facilities facilities() {
  return {platform::system_clipboard(), platform::make_keys(), platform::make_accessibility(), {}};
}

// Times two series into the same entry: first the single steps of a paste, then inject_text as a
// whole. Both add to one expected text, which is compared once at the end, so the check costs no
// sample any time.
int paste(const std::string& binary, int count) {
  TestWindow window(binary, "text");
  if (!window.ready()) return std::fprintf(stderr, "the test window did not start\n"), 1;
  auto f = facilities();
  std::string expected;
  // The steps of the paste, timed from the chord.
  std::vector<double> chord_to_receipt;
  for (int i = 0; i < count; ++i) {
    // Each text is different ("a0 ", "a1 ", then "b0 " in the second series), so a lost, repeated
    // or swapped paste shows in the final comparison.
    const std::string text = "a" + std::to_string(i) + " ";
    auto saved = f.clipboard->save();
    if (!saved.ok()) return std::fprintf(stderr, "save: %s\n", saved.error().text.c_str()), 1;
    if (!f.clipboard->set_text(text).ok()) return std::fprintf(stderr, "set_text failed\n"), 1;
    // Read after set_text and before the chord, so that the wait below has a mark from before this
    // paste to compare with.
    const auto before = f.clipboard->last_request();
    const auto start = Clock::now();
    if (f.keys->chord(platform::kCtrl, U'v')) return std::fprintf(stderr, "chord failed\n"), 1;
    const auto receipt = f.clipboard->wait_for_receipt(before, std::chrono::seconds(2));
    chord_to_receipt.push_back(ms(Clock::now() - start));
    // Hands the saved content back before the outcome is checked, so a missing receipt doesn't
    // skip the restore. It comes after the sample is taken and adds nothing to it.
    f.clipboard->restore_when_quiet(std::move(saved).value(), delivery::kInjectSettle);
    if (receipt.outcome != platform::ReceiptOutcome::Received) return std::fprintf(stderr, "no receipt\n"), 1;
    expected += text;
  }
  std::vector<double> call_to_answer;
  for (int i = 0; i < count; ++i) {
    const std::string text = "b" + std::to_string(i) + " ";
    const auto start = Clock::now();
    // Unlike the first series, the sample covers everything inject_text does before it answers.
    const auto injected = delivery::inject_text(f, text);
    call_to_answer.push_back(ms(Clock::now() - start));
    if (!injected.ok()) return std::fprintf(stderr, "inject_text: %s\n", injected.error().text.c_str()), 1;
    expected += text;
  }
  print_percentiles("chord to receipt", chord_to_receipt);
  print_percentiles("inject_text call to answer", call_to_answer);
  if (!window.shows("entry", expected, std::chrono::seconds(20))) {
    return std::fprintf(stderr, "the entry does not hold every pasted text\n"), 1;
  }
  return 0;
}

int type(const std::string& binary, const std::string& layout) {
  // The layout is set before the window and the key sender are created, so both start with it in
  // place.
  if (run({"setxkbmap", layout}) != 0) return std::fprintf(stderr, "setxkbmap %s failed\n", layout.c_str()), 1;
  TestWindow window(binary, "text");
  if (!window.ready()) return std::fprintf(stderr, "the test window did not start\n"), 1;
  // 1,000 characters of a French report, accents, ligatures and typographic signs included.
  const std::u32string sentence = U"Élève à l’hôpital : fièvre à 38,5 °C, œdème « modéré » ; où ça ? Déjà vu. ";
  std::u32string chars;
  while (chars.size() < 1000) chars += sentence;
  // Cuts the last repeat of the sentence short, so that exactly 1,000 characters are typed, the
  // number the rates below are computed from.
  chars.resize(1000);
  std::string text;
  // Encodes to UTF-8 by hand, in one to three bytes. That is enough here because every character
  // of the sentence lies below U+10000.
  for (const char32_t c : chars) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      // é is U+00E9: the upper bits give 0xC0 | 3 = 0xC3, the lower six give 0x80 | 0x29 = 0xA9.
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // ’ is U+2019: its three groups of bits are 2, 0 and 0x19, which gives the bytes E2 80 99.
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  auto keys = platform::make_keys();
  // Starts after make_keys, so setting up the key sender isn't part of the rate.
  const auto start = Clock::now();
  if (!keys->type_text(text).ok()) return std::fprintf(stderr, "type_text failed\n"), 1;
  const auto sent = Clock::now();
  if (!window.shows("entry", text, std::chrono::seconds(60))) return std::fprintf(stderr, "the text did not land\n"), 1;
  const auto landed = Clock::now();
  // Both rates count from the same start: one up to the return of type_text, the other up to the
  // moment the entry shows the text. If sending takes 2,000 ms, the first is 1000 / 2 = 500
  // characters/s.
  std::printf("typing, layout %-3s  %6.0f characters/s sent   %6.0f characters/s landed\n", layout.c_str(),
              1000.0 / (ms(sent - start) / 1000.0), 1000.0 / (ms(landed - start) / 1000.0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <test-window> paste N | type LAYOUT\n", argv[0]);
    return 2;
  }
  const std::string binary = argv[1], mode = argv[2], value = argv[3];
  // At least one paste, as the percentiles need a sample.
  if (mode == "paste") return paste(binary, std::max(1, std::atoi(value.c_str())));
  if (mode == "type") return type(binary, value);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
