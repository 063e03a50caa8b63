#pragma once

// Finding a proposed edit again in a field's current text, which may differ a little from the
// copy the edit was made on (line endings, a retyped word, trailing spaces). Positions are
// character indices into the text as it was read, before any newline normalisation.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "deep_text/text.hpp"

namespace vantrel_orvane_lib::deep_text::fuzzy {

struct NormalizedText {
  Chars chars;                            // CR LF and lone CR become LF
  std::vector<std::size_t> source_index;  // per normalised character, its input index
};

NormalizedText normalize_newlines(CharsView chars);
std::size_t levenshtein_distance(CharsView a, CharsView b);
bool is_whitespace(char32_t c);

enum class MatchKind { Exact, Fuzzy };

struct FuzzyMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  double score = 0;
  std::size_t distance = 0;
  MatchKind kind = MatchKind::Exact;
};

// The leftmost exact occurrence, else the best local alignment scoring at least `threshold`.
std::optional<FuzzyMatch> fuzzy_find(CharsView text, CharsView needle, double threshold);

struct EditInput {
  std::string anchor_before;
  std::string old_text;
  std::string new_text;
};

enum class EditOp { Replace, Insert, Delete };

struct LocatedEdit {
  std::string new_text;
  std::size_t index = 0;  // position in the request
  std::size_t start = 0;
  std::size_t end = 0;
  EditOp op = EditOp::Replace;
};

enum class SkipReason { Inert, EmptyAnchorInsert, NotFound, RangeTooLarge, Overlap };

// The reason's wire string, as the web UI knows it ("NOT_FOUND", ...).
std::string_view wire(SkipReason reason);

using Location = std::variant<LocatedEdit, SkipReason>;

// Never gives SkipReason::Overlap, which only the plan can tell.
Location locate_edit(CharsView text, const EditInput& edit, double threshold);

}  // namespace vantrel_orvane_lib::deep_text::fuzzy
