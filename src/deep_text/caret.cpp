/*
 * Reads a window of text around the caret and gives the caret's offset within it. The span is
 * computed in UTF-16 units from the selection's start, then read by range; when that gives
 * nothing, the field's whole text is fetched and cut locally. Both ways drop a character cut by
 * the window's start and recompute the caret offset to match.
 */
#include "deep_text/caret.hpp"

#include <algorithm>
#include <limits>

#include "core/utf8.hpp"

namespace vantrel_orvane_lib::deep_text {

namespace {

constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// Stops at the maximum: `after` comes from the caller, and a wrapped sum would put the end before
// the caret.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The title and the process of the element focused now; empty without a title.
std::string current_target(Desktop& desktop) {
  auto element = desktop.focused_element();
  if (!element.ok()) return {};
  const auto title = desktop.accessibility->application_title(element.value());
  if (!title || title->empty()) return {};
  return *title + " (pid " + std::to_string(element.value().pid) + ")";
}

}  // namespace

void to_json(Json& json, const CaretWindow& window) {
  json = Json::object();
  json["windowText"] = window.window_text;
  json["caretOffset"] = window.caret_offset;
  json["fieldLen"] = window.field_len;
  json["mode"] = window.mode;
  json["target"] = window.target;
}

Result<CaretWindow> read_caret_window(Desktop& desktop, std::optional<std::uint64_t> before,
                                      std::optional<std::uint64_t> after) {
  const std::uint64_t b = before.value_or(kDefaultCaretSpan);
  const std::uint64_t a = after.value_or(kDefaultCaretSpan);
  auto focused = desktop.focused_element();
  if (!focused.ok()) return focused.error();
  const platform::FocusedElement element = std::move(focused).value();
  auto& accessibility = *desktop.accessibility;

  const auto selected = accessibility.selected_range(element);
  if (!selected) return Error{std::string(kNoCaret)};
  const std::uint64_t caret = selected.value->location;
  const auto count = accessibility.character_count(element);

  // With the caret at 2000, both spans 1500 and a count of 3000, the window is [500, 3000). The
  // subtraction is guarded because unsigned values would wrap near the start of the field.
  std::uint64_t start = caret > b ? caret - b : 0;
  const std::uint64_t hi = saturating_add(caret, a);
  // The outer max keeps end - start from wrapping when the count is below `start`; the window is
  // then empty and the whole text is read instead.
  std::uint64_t end = count ? std::max(std::min(*count.value, hi), start) : hi;

  CaretWindow window;
  bool read = false;
  if (end > start) {
    if (auto range = accessibility.string_for_range(element, {start, end - start})) {
      std::string s = std::move(*range.value);
      // Measured before the trimming below, so that halves about to be dropped still count.
      // Without a character count this is only the end of the text read, not of the whole field.
      window.field_len = count ? *count.value : saturating_add(utf8::utf16_len(s), start);
      // Half of a surrogate pair cut by a bound of the range.
      if (s.size() > 2 && s.starts_with(kReplacementBytes)) {
        s.erase(0, kReplacementBytes.size());
        // The dropped half was one UTF-16 unit, so the window now begins one unit later: with
        // start 500 and caret 2000, the offset becomes 1499, not 1500.
        ++start;
      }
      if (s.ends_with(kReplacementBytes)) s.erase(s.size() - kReplacementBytes.size());
      window.caret_offset = std::min<std::uint64_t>(utf8::utf16_len(s), caret > start ? caret - start : 0);
      window.window_text = std::move(s);
      window.mode = "AXStringForRange";
      read = true;
    }
  }
  if (!read) {
    const auto value = accessibility.text(element);
    if (!value) return Error{std::string(kTextUnavailable)};
    const utf8::Chars chars = utf8::decode(*value.value);
    window.field_len = utf8::utf16_offset(chars, chars.size());
    // Without a character count `end` was never limited by the field's length, so it is limited
    // here, yet kept from falling below `start`.
    end = std::max(std::min(end, window.field_len), start);
    // A bound inside a surrogate pair moves forward to the next character.
    const auto forward = [&](std::uint64_t units) {
      const auto bound = utf8::char_at_utf16(chars, units);
      return bound.index + (bound.inside ? 1 : 0);
    };
    const std::size_t cs = forward(start);
    const std::size_t ce = std::max(forward(end), cs);
    window.window_text = utf8::encode(utf8::CharsView(chars).substr(cs, ce - cs));
    // Measured from the character the window really begins at, which `forward` may have moved past
    // `start`. The min then keeps the offset within the window when the reported caret lies beyond
    // the text.
    const std::uint64_t before_window = utf8::utf16_offset(chars, cs);
    window.caret_offset =
        std::min<std::uint64_t>(utf8::utf16_len(window.window_text), caret > before_window ? caret - before_window : 0);
    window.mode = "AXValue";
  }
  // Asks for the focus again, so it names the element focused after the read, which may no longer
  // be `element`.
  window.target = current_target(desktop);
  return window;
}

}  // namespace vantrel_orvane_lib::deep_text
