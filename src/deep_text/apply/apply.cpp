/*
 * Applies a list of edits to the focused field and reports what became of them. The field is first
 * checked for the access needed, then a plan made from its text gives the order of writing and the
 * edits refused outright. Each planned edit then goes through the same steps: check the target,
 * read the text afresh, locate, select, replace. A skipped edit lets the loop go on, while a
 * failed read, selection or write stops it.
 */
#include "deep_text/apply/apply.hpp"

#include "core/utf8.hpp"
#include "deep_text/edits/edits.hpp"
#include "deep_text/text.hpp"

namespace vantrel_orvane_lib::deep_text::apply {

namespace {

// Whether the next write may go ahead. A paste lands in whatever field has the focus, so it
// needs the very element found at the start; a direct write goes to that element anyway and
// only needs its application to be still in front.
bool still_the_target(Desktop& desktop, const platform::FocusedElement& start, bool direct) {
  const auto now = desktop.focused_element();
  if (!now.ok() || start.pid == 0 || now.value().pid != start.pid) return false;
  // An empty id identifies nothing, so it can't vouch for the field a paste would land in.
  return direct || (!start.id.empty() && now.value().id == start.id);
}

}  // namespace

void to_json(Json& json, const ApplyEditsReport& report) {
  json = Json::object();
  json["applied"] = report.applied;
  json["total"] = report.total;
  json["mode"] = report.mode;
  json["target"] = report.target;
  Json skipped = Json::array();
  for (const auto& entry : report.skipped) {
    Json item = Json::object();
    item["index"] = entry.index;
    item["reason"] = entry.reason;
    skipped.push_back(std::move(item));
  }
  json["skipped"] = std::move(skipped);
  // The key is present either way, as null when nothing failed.
  json["error"] = report.error ? Json(*report.error) : Json(nullptr);
}

Result<ApplyEditsReport> apply_text_edits(Desktop& desktop, const std::vector<fuzzy::EditInput>& edits,
                                          std::optional<double> min_score) {
  auto focused = desktop.focused_element();
  if (!focused.ok()) return focused.error();
  const platform::FocusedElement element = std::move(focused).value();
  auto& accessibility = *desktop.accessibility;

  ApplyEditsReport report;
  report.target = accessibility.application_title(element).value_or("") + " (pid " + std::to_string(element.pid) + ")";
  // Only a probe: its failure is reported as kTrackingUnsupported, whereas a failure of the second
  // read returns that read's own error.
  const bool first_read = ax_text_value(accessibility, element).ok();
  const bool range_settable = accessibility.range_settable(element);
  const bool direct = accessibility.selected_text_settable(element);
  if (!range_settable || !first_read) return Error{std::string(kTrackingUnsupported)};
  report.mode = direct ? "mac-ax-direct" : "mac-clipboard";

  auto second = ax_text_value(accessibility, element);
  if (!second.ok()) return second.error();
  const double threshold = edit_threshold(min_score);
  // Only the order and the refusals are used from the plan. Positions are worked out again before
  // each write, because every applied edit can shift the text after it.
  const auto plan = edits::plan_edits(utf8::decode(second.value()), edits, threshold);
  report.total = edits.size();
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    if (const auto* reason = std::get_if<fuzzy::SkipReason>(&plan.entries[i])) {
      report.skipped.push_back({i, std::string(fuzzy::wire(*reason))});
    }
  }

  bool pasted_before = false;
  for (const std::size_t i : plan.order) {
    if (pasted_before) desktop.sleep(kPastedEditSettle);
    // Cleared here so that an edit skipped after the pause does not make the next one wait again.
    pasted_before = false;
    if (!still_the_target(desktop, element, direct)) {
      report.skipped.push_back({i, std::string(kTargetChanged)});
      // Goes on rather than stopping, so each remaining edit is checked and reported by itself,
      // and writing resumes if the target is back in front.
      continue;
    }
    auto current = ax_text_value(accessibility, element);
    if (!current.ok()) {
      report.error = current.error().text;
      // Edits already written stay in the field, so from here on a failure travels inside the
      // report, next to the `applied` count, and not as the Result's error.
      break;
    }
    const utf8::Chars text = utf8::decode(current.value());
    const auto located = fuzzy::locate_edit(text, edits[i], threshold);
    if (const auto* reason = std::get_if<fuzzy::SkipReason>(&located)) {
      report.skipped.push_back({i, std::string(fuzzy::wire(*reason))});
      continue;
    }
    const auto& edit = std::get<fuzzy::LocatedEdit>(located);
    // Matching counts code points but the selection is set in UTF-16 units; an emoji before the
    // edit makes the two differ by one.
    const Utf16Range span = utf16_range(text, edit.start, edit.end);
    // The selection must be set before the write, since both ways of writing replace what is
    // selected. A nonzero code means failure.
    if (const std::int32_t code = accessibility.set_selected_range(element, {span.location, span.length})) {
      report.error = ax_error_text(code, "AXSelectedTextRange");
      break;
    }
    if (direct) {
      if (const std::int32_t code = accessibility.set_selected_text(element, edit.new_text)) {
        report.error = ax_error_text(code, "AXSelectedText");
        break;
      }
    } else {
      auto pasted = desktop.paste(edit.new_text, element.role == platform::Role::terminal);
      if (!pasted.ok()) {
        report.error = pasted.error().text;
        break;
      }
      pasted_before = true;
    }
    ++report.applied;
  }
  return report;
}

}  // namespace vantrel_orvane_lib::deep_text::apply
