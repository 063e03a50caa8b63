#pragma once

// Writing confirmed edits into the focused field: each accepted edit is located again in the
// field's current text, selected, and replaced through the accessibility interface or, when
// the field does not take that, pasted through the clipboard.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"
#include "deep_text/field.hpp"
#include "deep_text/fuzzy/fuzzy.hpp"

namespace vantrel_orvane_lib::deep_text::apply {

struct SkippedEdit {
  std::size_t index = 0;
  std::string reason;
  bool operator==(const SkippedEdit&) const = default;
};

struct ApplyEditsReport {
  std::size_t applied = 0;
  std::size_t total = 0;
  std::string mode;  // "mac-ax-direct" or "mac-clipboard"
  std::string target;
  std::vector<SkippedEdit> skipped;
  std::optional<std::string> error;
};

void to_json(Json& json, const ApplyEditsReport& report);

Result<ApplyEditsReport> apply_text_edits(Desktop& desktop, const std::vector<fuzzy::EditInput>& edits,
                                          std::optional<double> min_score);

}  // namespace vantrel_orvane_lib::deep_text::apply
