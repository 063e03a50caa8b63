// The field decoder, the locator and the plan over arbitrary bytes: nothing crashes, every
// located span lies inside the text, the accepted spans are disjoint and in writing order, and
// a needle cut verbatim from the text is found exactly.
// Input: byte 0 picks the threshold, bytes 1-2 where the verbatim needle is cut; the rest is
// split on NUL bytes into the field text, then anchorBefore, oldText, newText of each edit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"
#include "deep_text/edits/edits.hpp"
#include "deep_text/fuzzy/fuzzy.hpp"
#include "deep_text/text.hpp"

namespace vantrel_orvane_lib::deep_text {
namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_verbatim_needle(CharsView text, std::size_t from, std::size_t length) {
  if (text.empty()) return;
  from %= text.size();
  length = 1 + length % (text.size() - from);
  const CharsView needle = text.substr(from, length);
  const auto m = fuzzy::fuzzy_find(text, needle, 1.0);
  check(m.has_value() && m->kind == fuzzy::MatchKind::Exact && m->distance == 0 && m->score == 1.0);
  check(m->start <= m->end && m->end <= text.size() && m->start <= from);
  check(fuzzy::normalize_newlines(text.substr(m->start, m->end - m->start)).chars ==
        fuzzy::normalize_newlines(needle).chars);
}

}  // namespace
}  // namespace vantrel_orvane_lib::deep_text

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel_orvane_lib::deep_text;
  if (size < 3) return 0;
  const double threshold = data[0] / 255.0;
  const std::size_t cut_from = data[1], cut_length = data[2];
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);

  std::vector<std::string> parts;
  for (std::size_t begin = 0;;) {
    const std::size_t nul = rest.find('\0', begin);
    parts.emplace_back(rest.substr(begin, nul == std::string_view::npos ? std::string_view::npos : nul - begin));
    if (nul == std::string_view::npos) break;
    begin = nul + 1;
  }
  namespace utf8 = vantrel_orvane_lib::utf8;
  const Chars text = utf8::decode(parts[0]);
  check(utf8::decode(utf8::encode(text)) == text);
  check(utf16_len(parts[0]) == utf16_range(text, 0, text.size()).length);
  // A UTF-16 span of the field reads back exactly as many units, halves of pairs as U+FFFD.
  const std::uint64_t units = utf16_len(parts[0]);
  const std::uint64_t from = std::min<std::uint64_t>(cut_from, units);
  check(utf16_len(utf8::utf16_slice(text, cut_from, cut_length)) == std::min<std::uint64_t>(cut_length, units - from));

  std::vector<fuzzy::EditInput> edits;
  for (std::size_t i = 1; i + 2 < parts.size(); i += 3) edits.push_back({parts[i], parts[i + 1], parts[i + 2]});

  const auto plan = edits::plan_edits(text, edits, threshold);
  check(plan.entries.size() == edits.size());
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    if (const auto* e = std::get_if<fuzzy::LocatedEdit>(&plan.entries[i])) {
      check(e->index == i && e->start <= e->end && e->end <= text.size());
      check((e->op == fuzzy::EditOp::Insert) == edits[i].old_text.empty());
    }
  }
  std::size_t limit = text.size();
  for (const std::size_t i : plan.order) {
    const auto* e = std::get_if<fuzzy::LocatedEdit>(&plan.entries.at(i));
    check(e != nullptr && e->end <= limit);
    limit = e->start;
  }

  check_verbatim_needle(text, cut_from, cut_length);
  return 0;
}
