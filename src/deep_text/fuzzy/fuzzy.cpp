#include "deep_text/fuzzy/fuzzy.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace vantrel_orvane_lib::deep_text::fuzzy {
namespace {

constexpr int kMatch = 3;
constexpr int kMismatch = -3;
constexpr int kGap = -2;

struct AlignmentEnd {
  std::size_t end = 0;   // text characters up to the end of the best local alignment
  std::size_t kmax = 0;  // needle characters aligned up to there
};

// Scores stay within ±3 × (text + needle); 32-bit cells halve the memory traffic of the common
// case, 64-bit ones serve texts too long for them.
constexpr std::size_t kNarrowCellsUpTo = std::size_t{1} << 28;

// Smith-Waterman over two rows; the first strictly best cell wins.
template <class Cell>
std::optional<AlignmentEnd> best_local_alignment(CharsView text, CharsView needle) {
  const std::size_t n = needle.size();
  std::vector<Cell> previous(n + 1, 0), current(n + 1, 0);
  Cell best = 0;
  AlignmentEnd at;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    current[0] = 0;
    Cell row_best = 0;
    const char32_t c = text[i - 1];
    for (std::size_t k = 1; k <= n; ++k) {
      const Cell diagonal = static_cast<Cell>(previous[k - 1] + (c == needle[k - 1] ? kMatch : kMismatch));
      current[k] =
          std::max<Cell>(std::max(diagonal, static_cast<Cell>(std::max(previous[k], current[k - 1]) + kGap)), 0);
      row_best = std::max(row_best, current[k]);
    }
    // Scanning cell by cell, the last strict improvement of a row is the first cell holding
    // its maximum; the floor at 0 never hides one, since best >= 0.
    if (row_best > best) {
      const std::size_t k =
          static_cast<std::size_t>(std::find(current.begin() + 1, current.end(), row_best) - current.begin());
      best = row_best;
      at = {i, k};
    }
    std::swap(previous, current);
  }
  if (best <= 0) return std::nullopt;
  return at;
}

// How far the alignment ending at `at` reaches back: the row of the best cell of a global
// alignment of the reversed prefixes, the whole matrix scanned in rows then columns.
template <class Cell>
std::size_t alignment_reach(CharsView text, CharsView needle, AlignmentEnd at) {
  const std::size_t columns = at.kmax;
  const auto r = [&](std::size_t i) { return text[at.end - i]; };  // R[i-1], R = reversed prefix
  const auto q = [&](std::size_t j) { return needle[at.kmax - j]; };
  std::vector<Cell> previous(columns + 1), current(columns + 1);
  for (std::size_t j = 0; j <= columns; ++j) previous[j] = static_cast<Cell>(kGap * static_cast<Cell>(j));
  Cell best = 0;
  std::size_t best_row = 0;
  for (std::size_t i = 1; i <= at.end; ++i) {
    // A cell of row i has at most min(i, j) matches and |i - j| gaps: once the richest cell a
    // row could hold, 5 × columns - 2 × i, cannot beat the best, no later row can either.
    if (i > columns && static_cast<std::int64_t>(5 * columns) - 2 * static_cast<std::int64_t>(i) <= best) break;
    current[0] = static_cast<Cell>(kGap * static_cast<Cell>(i));
    Cell row_best = std::numeric_limits<Cell>::min();
    const char32_t c = r(i);
    for (std::size_t j = 1; j <= columns; ++j) {
      const Cell diagonal = static_cast<Cell>(previous[j - 1] + (c == q(j) ? kMatch : kMismatch));
      current[j] = std::max(diagonal, static_cast<Cell>(std::max(previous[j], current[j - 1]) + kGap));
      row_best = std::max(row_best, current[j]);
    }
    if (row_best > best) {
      best = row_best;
      best_row = i;
    }
    std::swap(previous, current);
  }
  return best_row;
}

// The start and end of the best local alignment in the normalised text, before trimming.
std::optional<std::pair<std::size_t, std::size_t>> aligned_region(CharsView text, CharsView needle) {
  const bool narrow = text.size() + needle.size() < kNarrowCellsUpTo;
  const auto at =
      narrow ? best_local_alignment<std::int32_t>(text, needle) : best_local_alignment<std::int64_t>(text, needle);
  if (!at) return std::nullopt;
  const std::size_t reach =
      narrow ? alignment_reach<std::int32_t>(text, needle, *at) : alignment_reach<std::int64_t>(text, needle, *at);
  return std::pair{at->end - reach, at->end};
}

}  // namespace

NormalizedText normalize_newlines(CharsView chars) {
  NormalizedText out;
  out.chars.reserve(chars.size());
  out.source_index.reserve(chars.size());
  for (std::size_t j = 0; j < chars.size();) {
    out.source_index.push_back(j);
    if (chars[j] == U'\r') {
      out.chars += U'\n';
      j += j + 1 < chars.size() && chars[j + 1] == U'\n' ? 2 : 1;
    } else {
      out.chars += chars[j];
      ++j;
    }
  }
  return out;
}

std::size_t levenshtein_distance(CharsView a, CharsView b) {
  std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({substitution, previous[j] + 1, current[j - 1] + 1});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::optional<FuzzyMatch> fuzzy_find(CharsView text, CharsView needle, double threshold) {
  if (text.empty() || needle.empty()) return std::nullopt;
  const NormalizedText nt = normalize_newlines(text);
  const Chars np = normalize_newlines(needle).chars;
  const CharsView t = nt.chars;
  const std::size_t size = t.size(), n = np.size();
  // Positions in the normalised text back to the text as it was read; the end of the
  // normalised text is the end of the input (past a final CR LF).
  const auto source = [&](std::size_t i) { return i < size ? nt.source_index[i] : text.size(); };

  if (const std::size_t m = t.find(np); m != CharsView::npos) {
    return FuzzyMatch{source(m), source(m + n), 1.0, 0, MatchKind::Exact};
  }

  const auto region = aligned_region(t, np);
  if (!region) return std::nullopt;
  auto [start, end] = *region;

  if (!is_whitespace(np.front()) && start < end) {
    while (start < end && is_whitespace(t[start])) ++start;
    if (start == end) return std::nullopt;
  }
  if (!is_whitespace(np.back()) && start < end) {
    while (end > start && is_whitespace(t[end - 1])) {
      if (end - 1 <= start) return std::nullopt;
      --end;
    }
  }
  if (end <= start) return std::nullopt;

  const std::size_t distance = levenshtein_distance(t.substr(start, end - start), np);
  const double score = 1.0 - static_cast<double>(distance) / static_cast<double>(std::max(end - start, n));
  if (threshold > score) return std::nullopt;
  return FuzzyMatch{source(std::min(start, size - 1)), source(end), score, distance, MatchKind::Fuzzy};
}

std::string_view wire(SkipReason reason) {
  switch (reason) {
    case SkipReason::Inert: return "INERT";
    case SkipReason::EmptyAnchorInsert: return "EMPTY_ANCHOR_INSERT";
    case SkipReason::NotFound: return "NOT_FOUND";
    case SkipReason::RangeTooLarge: return "RANGE_TOO_LARGE";
    case SkipReason::Overlap: return "OVERLAP";
  }
  return "NOT_FOUND";
}

Location locate_edit(CharsView text, const EditInput& edit, double threshold) {
  if (edit.old_text.empty() && edit.new_text.empty()) return SkipReason::Inert;
  const Chars anchor = utf8::decode(edit.anchor_before);
  if (edit.old_text.empty()) {
    if (anchor.empty()) return SkipReason::EmptyAnchorInsert;
    const auto m = fuzzy_find(text, anchor, threshold);
    if (!m) return SkipReason::NotFound;
    return LocatedEdit{edit.new_text, 0, m->end, m->end, EditOp::Insert};
  }

  const Chars old_text = utf8::decode(edit.old_text);
  const std::size_t k = old_text.size();
  const auto m = fuzzy_find(text, anchor + old_text, threshold);
  if (!m) return SkipReason::NotFound;
  std::size_t start = m->start;
  const std::size_t end = m->end;
  if (!anchor.empty()) {
    const CharsView piece = text.substr(start, end - start);
    if (const auto a = fuzzy_find(piece, anchor, threshold)) {
      start += a->end;
    } else {
      start = end - std::min(end - start, k);
    }
  }
  if (static_cast<double>(end - start) > static_cast<double>(k) * 3.0 + 8.0) {
    return SkipReason::RangeTooLarge;
  }
  return LocatedEdit{edit.new_text, 0, start, end, edit.new_text.empty() ? EditOp::Delete : EditOp::Replace};
}

}  // namespace vantrel_orvane_lib::deep_text::fuzzy
