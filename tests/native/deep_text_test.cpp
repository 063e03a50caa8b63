/*
 * Checks the text logic behind the edits with no field involved: decoding, UTF-16 counting,
 * newline folding, fuzzy matching, locating one edit and planning several. The steps build on each
 * other: bytes become code points, a match in folded text is mapped back to the text as given, and
 * the resulting spans are put in an order of writing. Small helpers turn results into strings or
 * comparable structs for the case tables. Spans are code-point indices with an exclusive end, so
 * an emoji counts one there and two in UTF-16 ranges.
 */
#include "deep_text/deep_text.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel_orvane_lib::deep_text {
namespace {

using fuzzy::EditInput;
using fuzzy::EditOp;
using fuzzy::LocatedEdit;
using fuzzy::MatchKind;
using fuzzy::SkipReason;

Chars u(std::string_view bytes) { return utf8::decode(bytes); }

TEST(DeepTextDecoding, IllFormedBytesBecomeReplacementCharacters) {
  // A sequence that starts well and is cut short gives one replacement, while a byte that cannot
  // begin or continue a valid sequence gives one of its own. So E2 82 gives one, but E0 80 80
  // gives three, since 80 may not follow E0. Some literals are split because a hex escape would
  // otherwise take in the letter a or b after it.
  struct Case {
    std::string bytes;
    std::u32string chars;
  } cases[] = {
      {"", U""},
      {"Motif é 😀", U"Motif é 😀"},
      {"a\xff"
       "b",
       U"a\uFFFDb"},
      {"\xe2\x82", U"\uFFFD"},  // cut short: one replacement
      {"\xe2\x82"
       "a",
       U"\uFFFDa"},
      {"\xc0\xaf", U"\uFFFD\uFFFD"},                      // overlong
      {"\xe0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},            // overlong
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xf0\x9f\x98", U"\uFFFD"},
      {"\x80\x80", U"\uFFFD\uFFFD"},
      {"\xef\xbf\xbd", U"\uFFFD"},  // a real U+FFFD stays one
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::decode(c.bytes), c.chars) << testing::PrintToString(c.bytes);
    // What comes out is well formed and reads back the same.
    EXPECT_EQ(utf8::decode(utf8::encode(c.chars)), c.chars);
    // Well formed exactly when no byte was replaced.
    EXPECT_EQ(utf8::well_formed(c.bytes), utf8::encode(c.chars) == c.bytes) << testing::PrintToString(c.bytes);
  }
  EXPECT_EQ(utf8::encode(U"Motif é 😀"), "Motif é 😀");
}

TEST(DeepTextUtf16, CountsUnitsOfTheDecodedText) {
  EXPECT_EQ(utf16_len("😀é"), 3u);
  EXPECT_EQ(utf16_len("😀 Motif : toux depuis trois jours."), 35u);
  EXPECT_EQ(utf16_len(""), 0u);
  EXPECT_EQ(utf16_len("\xff\xfe"), 2u);
  EXPECT_EQ(utf16_len_prefix("😀 Motif", 0), 0u);
  EXPECT_EQ(utf16_len_prefix("😀 Motif", 1), 2u);
  EXPECT_EQ(utf16_len_prefix("😀 Motif", 2), 3u);
  // SIZE_MAX runs past the seven characters and gives the whole length, eight units with the
  // emoji's two.
  EXPECT_EQ(utf16_len_prefix("😀 Motif", SIZE_MAX), 8u);

  // Characters 11 up to 15 follow one astral character, so they start at unit 12. The clef at 15
  // starts at unit 16 and takes two units; with the space and the x after it that makes the 4 of
  // the clamped case.
  const Chars text = U"😀 Motif : toux 𝄞 x";
  EXPECT_EQ(utf16_range(text, 1, 2), (Utf16Range{2, 1}));  // one astral character before
  EXPECT_EQ(utf16_range(text, 11, 15), (Utf16Range{12, 4}));
  EXPECT_EQ(utf16_range(text, 15, 16), (Utf16Range{16, 2}));
  EXPECT_EQ(utf16_range(text, 5, 5), (Utf16Range{6, 0}));
  EXPECT_EQ(utf16_range(text, 15, 500), (Utf16Range{16, 4}));  // clamped to the text
}

TEST(DeepTextAxErrors, NamesEveryCodeAndUnknownOnes) {
  // Names are checked at both ends of their range, -25200 and -25214, and the numbers just outside
  // are unknown. Code 0 is success and gives no text. INT_MIN has to print in full although it has
  // no positive counterpart.
  struct Case {
    int code;
    const char* attribute;
    std::optional<std::string> text;
  } cases[] = {
      {0, "AXValue", std::nullopt},
      {-25204, "AXSelectedTextRange", "AXSelectedTextRange: kAXErrorCannotComplete (-25204)"},
      {-25205, "AXSelectedText", "AXSelectedText: kAXErrorAttributeUnsupported (-25205)"},
      {-25200, "AXValue", "AXValue: kAXErrorFailure (-25200)"},
      {-25214, "AXValue", "AXValue: kAXErrorNotEnoughPrecision (-25214)"},
      {-1, "AXSelectedText", "AXSelectedText: unknown error (-1)"},
      {-25199, "AXValue", "AXValue: unknown error (-25199)"},
      {-25215, "AXValue", "AXValue: unknown error (-25215)"},
      {INT_MIN, "AXValue", "AXValue: unknown error (-2147483648)"},
      {7, "AXValue", "AXValue: unknown error (7)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ax_error_text(c.code, c.attribute), c.text) << c.code;
}

// Scores out of range are clamped and not refused, so 2.5 comes to mean exact matches only.
TEST(DeepTextThreshold, DefaultsAndClamps) {
  EXPECT_EQ(edit_threshold(std::nullopt), 0.65);
  EXPECT_EQ(edit_threshold(2.5), 1.0);
  EXPECT_EQ(edit_threshold(-1.0), 0.0);
  EXPECT_EQ(edit_threshold(0.8), 0.8);
}

TEST(DeepTextNewlines, CarriageReturnsBecomeOneLineFeedPointingAtThem) {
  // For each output character, source holds the index where it began in the input. In the first
  // case CR LF folds to one line feed at 1 and b keeps index 3; without this, a match after a
  // newline would map back too early.
  struct Case {
    std::u32string in, out;
    std::vector<std::size_t> source;
  } cases[] = {
      {U"a\r\nb", U"a\nb", {0, 1, 3}},
      {U"a\rb", U"a\nb", {0, 1, 2}},
      {U"\r\r\n\n", U"\n\n\n", {0, 1, 3}},
      {U"\r", U"\n", {0}},
      {U"", U"", {}},
  };
  for (const auto& c : cases) {
    const auto n = fuzzy::normalize_newlines(c.in);
    EXPECT_EQ(n.chars, c.out);
    EXPECT_EQ(n.source_index, c.source);
  }
}

TEST(DeepTextLevenshtein, UnitCostsOverCodePoints) {
  EXPECT_EQ(fuzzy::levenshtein_distance(U"kitten", U"sitting"), 3u);
  EXPECT_EQ(fuzzy::levenshtein_distance(U"", U"abc"), 3u);
  EXPECT_EQ(fuzzy::levenshtein_distance(U"abc", U""), 3u);
  // Distances count code points, so an accented letter costs one substitution although it takes
  // two bytes in UTF-8.
  EXPECT_EQ(fuzzy::levenshtein_distance(u("pénicilline"), u("penicilline")), 1u);
  EXPECT_EQ(fuzzy::levenshtein_distance(u("😀a"), u("a")), 1u);
}

// The parts of a match that the tests compare. The indices refer to the text as given, carriage
// returns included.
struct Found {
  std::size_t start, end;
  MatchKind kind;
  std::size_t distance;
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// Found for failures to print as a readable span.
void PrintTo(const Found& f, std::ostream* os) {
  *os << "[" << f.start << ", " << f.end << ") " << (f.kind == MatchKind::Exact ? "exact" : "fuzzy")
      << " d=" << f.distance;
}

std::optional<Found> found_in(std::string_view text, std::string_view needle, double threshold) {
  const auto m = fuzzy::fuzzy_find(u(text), u(needle), threshold);
  if (!m) return std::nullopt;
  return Found{m->start, m->end, m->kind, m->distance};
}

TEST(DeepTextFuzzyFind, FindsExactThenTolerantMatches) {
  const std::string allergy = "ATCD : HTA. Allergie : penicilline. Traitement : aucun.";
  // A score is 1 minus distance over length: one accent off in 22 characters gives 1 - 1/22, and a
  // threshold equal to it still accepts. In the trimming case the distance belongs to the span
  // left after trimming: "toux" is two edits from "x toux", so 1 - 2/6, about 0.67, just clears
  // 0.65. A threshold of 0 does not accept everything: texts sharing nothing, or only whitespace,
  // still give no match.
  struct Case {
    const char* name;
    std::string text, needle;
    double threshold;
    std::optional<Found> expected;
  } cases[] = {
      {"CR LF in the field, LF in the needle", "a\r\nb", "a\nb", 0.65, Found{0, 4, MatchKind::Exact, 0}},
      {"lone CR ends the field", "xa\r", "a\n", 0.65, Found{1, 3, MatchKind::Exact, 0}},
      {"leftmost exact", "abcd xbcd abcd", "abcd", 0.65, Found{0, 4, MatchKind::Exact, 0}},
      {"exact beats a closer fuzzy one", "toux, tous", "tous", 0.0, Found{6, 10, MatchKind::Exact, 0}},
      {"case matters", "Toux", "toux", 1.0, std::nullopt},
      {"astral characters count one", "😀 Motif", "Motif", 0.65, Found{2, 7, MatchKind::Exact, 0}},
      {"one accent off", allergy, "Allergie : pénicilline", 0.65, Found{12, 34, MatchKind::Fuzzy, 1}},
      {"threshold 1.0 wants exact", allergy, "Allergie : pénicilline", 1.0, std::nullopt},
      {"a score equal to the threshold", allergy, "Allergie : pénicilline", 1.0 - 1.0 / 22.0,
       Found{12, 34, MatchKind::Fuzzy, 1}},
      {"empty needle", "abc", "", 0.0, std::nullopt},
      {"empty text", "", "abc", 0.0, std::nullopt},
      {"nothing in common", "abc", "xyz", 0.0, std::nullopt},
      {"needle longer than the text", "toux", "toux sèche", 0.0, Found{0, 4, MatchKind::Fuzzy, 6}},
      {"only whitespace aligned", "a   b", "x  y", 0.0, std::nullopt},
      {"leading whitespace trimmed", "a toux", "x toux", 0.65, Found{2, 6, MatchKind::Fuzzy, 2}},
      {"the first cell holding a row's best", "bbabbb", "babab", 0.0, Found{0, 4, MatchKind::Fuzzy, 1}},
      {"mapped back past CR LF", "Motif :\r\ntuox.", "Motif :\ntoux.", 0.65, Found{0, 14, MatchKind::Fuzzy, 2}},
  };
  // In the last case the swapped letters cost two, as there is no transposition step, and the end
  // maps back to 14 although the folded text has 13 characters.
  for (const auto& c : cases) EXPECT_EQ(found_in(c.text, c.needle, c.threshold), c.expected) << c.name;
}

TEST(DeepTextFuzzyFind, TrimsWhitespaceTheNeedleDoesNotHave) {
  // A needle starting with a letter never gets a span starting with whitespace; one ending
  // with a space keeps the trailing spaces of the span.
  const Chars text = u("Motif :   tuox    depuis");
  const auto letters = fuzzy::fuzzy_find(text, u("toux"), 0.0);
  ASSERT_TRUE(letters);
  EXPECT_EQ(text.substr(letters->start, letters->end - letters->start), U"tuox");
  const auto spaced = fuzzy::fuzzy_find(text, u(" tuox  "), 0.0);
  ASSERT_TRUE(spaced);
  EXPECT_TRUE(fuzzy::is_whitespace(text[spaced->end - 1]));
}

// The edit located, as "<op> [start, end)" or the skip reason's wire string.
std::string locate(std::string_view text, EditInput edit, double threshold = 0.65) {
  const auto where = fuzzy::locate_edit(u(text), edit, threshold);
  if (const auto* reason = std::get_if<SkipReason>(&where)) return std::string(fuzzy::wire(*reason));
  const auto& e = std::get<LocatedEdit>(where);
  const char* op = e.op == EditOp::Insert ? "insert" : e.op == EditOp::Delete ? "delete" : "replace";
  return std::string(op) + " [" + std::to_string(e.start) + ", " + std::to_string(e.end) + ")";
}

// A replacement whose anchor is matched only over its first ten characters: the span then
// covers the rest of the anchor, `middle` characters, plus the four of oldText.
EditInput stretched_edit(std::string& text, std::size_t middle) {
  // Twenty characters, so middle must not go past 20.
  const std::string upper = "KLMNOPQRSTUVWXYZ0123";
  std::string anchor = "ABCDEFGHIJ", field = anchor;
  for (std::size_t i = 0; i < middle; ++i) {
    anchor += upper[i];
    // Adding 32 turns a capital into its small letter. Index 16 holds the digit 0, which becomes P
    // and so still differs from the anchor.
    field += static_cast<char>(i % 2 == 0 ? upper[i] + 32 : upper[i]);  // every other one differs
  }
  // The field's text goes out through the parameter, while the edit meant for it is returned.
  text = field + "wxyz";
  return {anchor, "wxyz", "abcd"};
}

TEST(DeepTextLocateEdit, FindsTheSpanAfterTheAnchor) {
  const std::string field = "😀 Motif : toux depuis trois jours.";
  std::string long_text, too_long_text;
  // Both calls come before the table, so the two texts are filled in when the cases copy them.
  const EditInput twenty = stretched_edit(long_text, 16);
  const EditInput twenty_one = stretched_edit(too_long_text, 17);
  // Anchor and old text are matched together, then the anchor is cut off: "Motif : toux" is found
  // at 2 to 14 and leaves 10 to 14. When the anchor differs in the field, as xqz for xyz, the last
  // four characters of the match are taken, 4 to 8. For an old text of four characters a span of
  // 20 passes and 21 is refused. Spans count carriage returns, so in the CR LF mix toux begins at
  // 9 and the lone CR at 13 puts the end at 14.
  struct Case {
    const char* name;
    std::string text;
    EditInput edit;
    double threshold;
    std::string expected;
  } cases[] = {
      {"anchor cut off", field, {"Motif : ", "toux", "fièvre"}, 0.65, "replace [10, 14)"},
      {"no anchor", field, {"", "trois", "quatre"}, 0.65, "replace [22, 27)"},
      {"deletion", field, {"toux ", "depuis ", ""}, 0.65, "delete [15, 22)"},
      {"insertion after the anchor", field, {"Motif : ", "", "toux, "}, 0.65, "insert [10, 10)"},
      {"insertion without anchor", field, {"", "", "toux"}, 0.65, "EMPTY_ANCHOR_INSERT"},
      {"both texts empty", field, {"Motif : ", "", ""}, 0.65, "INERT"},
      {"not there", field, {"", "céphalées", "x"}, 0.65, "NOT_FOUND"},
      {"insertion anchor not there", field, {"Antécédents", "", "x"}, 0.65, "NOT_FOUND"},
      {"anchor lost inside the match: last k characters",
       "xqz toux",
       {"xyz ", "toux", "fièvre"},
       0.65,
       "replace [4, 8)"},
      {"span of 20 for 4 characters", long_text, twenty, 0.0, "replace [10, 30)"},
      {"span of 21 for 4 characters", too_long_text, twenty_one, 0.0, "RANGE_TOO_LARGE"},
      {"empty field", "", {"", "toux", "x"}, 0.0, "NOT_FOUND"},
      {"CR LF mix", "Motif :\r\ntoux\rfin", {"Motif :\n", "toux\n", ""}, 0.65, "delete [9, 14)"},
  };
  for (const auto& c : cases) EXPECT_EQ(locate(c.text, c.edit, c.threshold), c.expected) << c.name;
}

// The plan as its entries: "[start, end)" or a skip reason, plus the order of writing.
struct PlanView {
  // One per requested edit, in request order, refused ones included.
  std::vector<std::string> entries;
  // Indices into the request, the first to be written first. Refused edits are left out.
  std::vector<std::size_t> order;
  bool operator==(const PlanView&) const = default;
};

void PrintTo(const PlanView& p, std::ostream* os) {
  *os << testing::PrintToString(p.entries) << " order " << testing::PrintToString(p.order);
}

PlanView plan(std::string_view text, const std::vector<EditInput>& edits) {
  const auto result = edits::plan_edits(u(text), edits, 0.65);
  PlanView view{{}, result.order};
  for (std::size_t i = 0; i < result.entries.size(); ++i) {
    const auto& entry = result.entries[i];
    if (const auto* reason = std::get_if<SkipReason>(&entry)) {
      view.entries.emplace_back(fuzzy::wire(*reason));
    } else {
      const auto& e = std::get<LocatedEdit>(entry);
      // An entry's own index has to agree with its place, since callers go back from one to the
      // request.
      EXPECT_EQ(e.index, i);
      view.entries.push_back("[" + std::to_string(e.start) + ", " + std::to_string(e.end) + ")");
    }
  }
  return view;
}

TEST(DeepTextPlan, OrdersFromTheEndAndRefusesOverlaps) {
  // Each character occurs once, so spans can be read off: digits from 0, capitals from 10, small
  // letters from 36.
  const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Spans may touch but not overlap, and of two that overlap the one starting later is kept: ABCDE
  // at 10 to 15 loses to CDEFGHIJ at 12 to 20 in either request order. Insertions are empty spans,
  // so several can share position 13. A replacement ending at 13 only touches such an insertion,
  // but one starting there is refused. For one span requested twice, the first request wins.
  struct Case {
    const char* name;
    std::vector<EditInput> edits;
    PlanView expected;
  } cases[] = {
      {"nothing", {}, {{}, {}}},
      {"overlap, later start wins", {{"", "ABCDE", "x"}, {"", "CDEFGHIJ", "y"}}, {{"OVERLAP", "[12, 20)"}, {1}}},
      {"overlap, either request order", {{"", "CDEFGHIJ", "y"}, {"", "ABCDE", "x"}}, {{"[12, 20)", "OVERLAP"}, {0}}},
      {"touching spans", {{"", "ABCDE", "x"}, {"", "FGHIJ", "y"}}, {{"[10, 15)", "[15, 20)"}, {1, 0}}},
      {"refusals keep their place",
       {{"", "efghijklmn", "x"}, {"", "jklmnopqrstuvwx", "y"}, {"", "@@@", "z"}, {"", "", ""}},
       {{"OVERLAP", "[45, 60)", "NOT_FOUND", "INERT"}, {1}}},
      {"insertions at one position: all, last requested first",
       {{"ABC", "", "x"}, {"ABC", "", "y"}, {"ABC", "", "z"}},
       {{"[13, 13)", "[13, 13)", "[13, 13)"}, {2, 1, 0}}},
      {"replacement where an insertion sits", {{"", "DEFG", "x"}, {"ABC", "", "y"}}, {{"OVERLAP", "[13, 13)"}, {1}}},
      {"replacement ending where an insertion sits",
       {{"", "9ABC", "x"}, {"ABC", "", "y"}},
       {{"[9, 13)", "[13, 13)"}, {1, 0}}},
      {"same span twice: first requested", {{"", "ABCDE", "x"}, {"", "ABCDE", "y"}}, {{"[10, 15)", "OVERLAP"}, {0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(plan(digits, c.edits), c.expected) << c.name;
}

// Writes the plan as the edit command does: each edit located again in the current text just
// before it is written.
std::string write_plan(std::string_view field, const std::vector<EditInput>& edits) {
  Chars text = u(field);
  // The plan is made once, from the text before any write, and only its order is used. Working
  // from the end leaves the text before each span as it was when planned.
  for (const std::size_t i : edits::plan_edits(text, edits, 0.65).order) {
    const auto where = fuzzy::locate_edit(text, edits[i], 0.65);
    // An edit that is no longer found is passed over. Only the span is replaced, so a CR LF
    // matched by the anchor stays as it was.
    if (const auto* e = std::get_if<LocatedEdit>(&where)) text.replace(e->start, e->end - e->start, u(e->new_text));
  }
  return utf8::encode(text);
}

TEST(DeepTextPlan, WritesReadInRequestOrder) {
  const std::string field = "😀 Motif : fièvre depuis trois jours.";
  EXPECT_EQ(write_plan(field, {{"Motif : ", "", "toux, "}, {"Motif : ", "", "céphalées, "}}),
            "😀 Motif : toux, céphalées, fièvre depuis trois jours.");
  EXPECT_EQ(
      write_plan("😀 Motif : toux depuis trois jours.", {{"Motif : ", "toux", "fièvre"}, {"depuis ", "trois", "deux"}}),
      "😀 Motif : fièvre depuis deux jours.");
  EXPECT_EQ(write_plan("Motif :\r\ntoux depuis trois jours.", {{"Motif :\n", "toux", "fièvre"}}),
            "Motif :\r\nfièvre depuis trois jours.");

  // The insertions are written from 999 down to 0, each in front of those already there, so the
  // text reads from 0 up. The anchor stays intact at the start, so each one is located at position
  // 8.
  std::vector<EditInput> many;
  std::string expected = "Motif : ";
  for (int i = 0; i < 1000; ++i) {
    many.push_back({"Motif : ", "", std::to_string(i) + ","});
    expected += std::to_string(i) + ",";
  }
  EXPECT_EQ(write_plan("Motif : fièvre", many), expected + "fièvre");
}

}  // namespace
}  // namespace vantrel_orvane_lib::deep_text
