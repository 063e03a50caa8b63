#include "deep_text/edits/edits.hpp"

#include <algorithm>
#include <limits>

namespace vantrel_orvane_lib::deep_text::edits {

using fuzzy::LocatedEdit;
using fuzzy::SkipReason;

EditPlan plan_edits(CharsView text, const std::vector<fuzzy::EditInput>& edits, double threshold) {
  EditPlan plan;
  plan.entries.reserve(edits.size());
  std::vector<const LocatedEdit*> located;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    plan.entries.push_back(fuzzy::locate_edit(text, edits[i], threshold));
    if (auto* edit = std::get_if<LocatedEdit>(&plan.entries.back())) edit->index = i;
  }
  for (const auto& entry : plan.entries) {
    if (const auto* edit = std::get_if<LocatedEdit>(&entry)) located.push_back(edit);
  }
  // Start descending, then end ascending: an insertion at p goes before a replacement starting
  // at p. Insertions at one position go in reverse request order: each is written right after
  // the anchor, in front of those written before it, so the text ends up in request order.
  std::stable_sort(located.begin(), located.end(), [](const LocatedEdit* a, const LocatedEdit* b) {
    if (a->start != b->start) return a->start > b->start;
    if (a->end != b->end) return a->end < b->end;
    return a->start == a->end && a->index > b->index;
  });
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  for (const LocatedEdit* edit : located) {
    if (edit->end <= limit) {
      plan.order.push_back(edit->index);
      limit = edit->start;
    } else {
      plan.entries[edit->index] = SkipReason::Overlap;
    }
  }
  return plan;
}

}  // namespace vantrel_orvane_lib::deep_text::edits
