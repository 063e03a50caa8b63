/*
 * Converts character spans to UTF-16 units, turns accessibility error codes into readable text and
 * settles the score an edit must reach, each bringing out-of-range input to a defined result.
 */
#include "deep_text/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vantrel_orvane_lib::deep_text {

Utf16Range utf16_range(CharsView text, std::size_t start, std::size_t end) {
  // Clamping end first keeps start <= end <= size: 9 to 4 in ten characters becomes the empty span
  // at 4.
  end = std::min(end, text.size());
  start = std::min(start, end);
  Utf16Range range;
  std::size_t i = 0;
  for (; i < start; ++i) range.location += utf8::utf16_units(text[i]);
  for (; i < end; ++i) range.length += utf8::utf16_units(text[i]);
  return range;
}

std::optional<std::string> ax_error_text(std::int32_t code, std::string_view attribute) {
  if (code == 0) return std::nullopt;
  static constexpr std::array<std::string_view, 15> kNames = {
      "kAXErrorFailure",
      "kAXErrorIllegalArgument",
      "kAXErrorInvalidUIElement",
      "kAXErrorInvalidUIElementObserver",
      "kAXErrorCannotComplete",
      "kAXErrorAttributeUnsupported",
      "kAXErrorActionUnsupported",
      "kAXErrorNotificationUnsupported",
      "kAXErrorNotImplemented",
      "kAXErrorNotificationAlreadyRegistered",
      "kAXErrorNotificationNotRegistered",
      "kAXErrorAPIDisabled",
      "kAXErrorNoValue",
      "kAXErrorParameterizedAttributeUnsupported",
      "kAXErrorNotEnoughPrecision",
  };
  constexpr std::int32_t kFirst = -25200;
  // Codes count down from kFirst, so -25204 gives slot 4, kAXErrorCannotComplete. The 64-bit
  // subtraction keeps extreme codes from overflowing.
  const std::int64_t slot = static_cast<std::int64_t>(kFirst) - code;
  const std::string_view name = slot >= 0 && slot < static_cast<std::int64_t>(kNames.size())
                                    ? kNames[static_cast<std::size_t>(slot)]
                                    : "unknown error";
  std::string text(attribute);
  text += ": ";
  text += name;
  text += " (";
  text += std::to_string(code);
  text += ")";
  return text;
}

double edit_threshold(std::optional<double> min_score) {
  const double value = min_score.value_or(0.65);
  // NaN compares false with both bounds, so clamp would pass it on, and the threshold > score test
  // in fuzzy_find would then reject nothing.
  if (std::isnan(value)) return 0.65;
  return std::clamp(value, 0.0, 1.0);
}

}  // namespace vantrel_orvane_lib::deep_text
