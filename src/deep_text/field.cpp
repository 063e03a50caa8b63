/*
 * Takes the field's text from the first accessibility query that yields any; an empty value is not
 * accepted until the character count has been tried.
 */
#include "deep_text/field.hpp"

namespace vantrel_orvane_lib::deep_text {

Result<std::string> ax_text_value(platform::Accessibility& accessibility, const platform::FocusedElement& element) {
  if (auto value = accessibility.text(element); value && !value.value->empty()) return std::move(*value.value);
  if (const auto count = accessibility.character_count(element)) {
    // A zero count confirms an empty field without asking for a range.
    if (*count.value == 0) return std::string();
    if (auto range = accessibility.string_for_range(element, {0, *count.value})) return std::move(*range.value);
  }
  if (auto value = accessibility.text(element)) return std::move(*value.value);
  return Error{std::string(kTextUnavailable)};
}

}  // namespace vantrel_orvane_lib::deep_text
