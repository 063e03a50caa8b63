// plan_edits over a 20,000-character French text, one scenario per run:
//   orvane_deep_text_bench <exact|fuzzy> <edits> <needle length>          one plan, between
//       callgrind's collection toggles (bench/deep_text.sh runs it under callgrind); prints the
//       alignment cells of the forward passes (text × needle per fuzzy search, 0 for exact)
//   orvane_deep_text_bench <exact|fuzzy> <edits> <needle length> --time   median wall time of
//       21 plans, in milliseconds
// Fuzzy needles are cut from the text with one character in twenty changed, so that no exact
// occurrence exists and each search runs the alignment.

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deep_text/deep_text.hpp"

using namespace vantrel_orvane_lib::deep_text;
namespace utf8 = vantrel_orvane_lib::utf8;

namespace {

constexpr std::size_t kTextLength = 20000;

Chars french_text() {
  const char* sentences[] = {
      "Patient de {} ans, vu ce jour pour une toux sèche évoluant depuis trois jours. ",
      "Pas de fièvre mesurée, pas de dyspnée, auscultation pulmonaire claire à droite comme à gauche. ",
      "Antécédents : hypertension artérielle traitée, appendicectomie en {}. ",
      "Allergie à la pénicilline signalée, éruption cutanée en {}.\n",
      "Traitement proposé : paracétamol {} mg si douleur, hydratation, repos à domicile. ",
      "Revoir en consultation si aggravation ou persistance au-delà de {} jours.\n",
  };
  std::string text;
  for (unsigned i = 0; utf8::decode(text).size() < kTextLength; ++i) {
    std::string s = sentences[i % std::size(sentences)];
    if (const auto slot = s.find("{}"); slot != std::string::npos)
      s.replace(slot, 2, std::to_string(17 + i * 7 % 1983));
    text += s;
  }
  return utf8::decode(text).substr(0, kTextLength);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: orvane_deep_text_bench exact|fuzzy <edits> <needle length> [--time [plans]]\n");
    return 2;
  }
  const bool fuzzy_needles = std::strcmp(argv[1], "fuzzy") == 0;
  const std::size_t count = std::strtoul(argv[2], nullptr, 10);
  const std::size_t length = std::strtoul(argv[3], nullptr, 10);
  const bool timed = argc > 4 && std::strcmp(argv[4], "--time") == 0;
  const int plans = argc > 5 ? std::max(1, std::atoi(argv[5])) : 21;
  const Chars text = french_text();
  const std::size_t stride = count > 1 ? (kTextLength - 1000 - length) / (count - 1) : 0;

  std::vector<fuzzy::EditInput> edits;
  std::size_t cells = 0;
  for (std::size_t e = 0; e < count; ++e) {
    Chars needle = text.substr(500 + e * stride, length);
    if (fuzzy_needles) {
      for (std::size_t i = 10; i < needle.size(); i += 20) needle[i] = U'#';
      cells += text.size() * needle.size();
    }
    edits.push_back({"", utf8::encode(needle), "remplacement"});
  }

  if (!timed) {
    CALLGRIND_TOGGLE_COLLECT;
    const auto plan = edits::plan_edits(text, edits, 0.65);
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%zu\n", cells);
    return plan.entries.size() == count ? 0 : 1;
  }
  std::vector<double> times;
  for (int run = 0; run < plans; ++run) {
    const auto begin = std::chrono::steady_clock::now();
    const auto plan = edits::plan_edits(text, edits, 0.65);
    const auto end = std::chrono::steady_clock::now();
    if (plan.entries.size() != count) return 1;
    times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
  }
  const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  std::printf("%.3f\n", *middle);
  return 0;
}
