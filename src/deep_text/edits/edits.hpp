#pragma once

// Which located edits can be written together, and in which order.

#include <cstddef>
#include <vector>

#include "deep_text/fuzzy/fuzzy.hpp"

namespace vantrel_orvane_lib::deep_text::edits {

struct EditPlan {
  // Per edit, in request order: where it goes (index set) or why it is not written.
  std::vector<fuzzy::Location> entries;
  // The accepted edits, in the order to write them: from the end of the text towards its
  // beginning, so that each write leaves the positions of the ones still to come valid.
  std::vector<std::size_t> order;
};

EditPlan plan_edits(CharsView text, const std::vector<fuzzy::EditInput>& edits, double threshold);

}  // namespace vantrel_orvane_lib::deep_text::edits
