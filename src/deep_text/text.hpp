#pragma once

// Spans of another application's field in the UTF-16 units of the accessibility interface,
// and the texts of its errors.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.hpp"

namespace vantrel_orvane_lib::deep_text {

using utf8::Chars;
using utf8::CharsView;

using utf8::utf16_len;
using utf8::utf16_len_prefix;

struct Utf16Range {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const Utf16Range&) const = default;
};

// The character span [start, end) of `text` in UTF-16 units, in one walk; bounds past the end
// are taken as the end.
Utf16Range utf16_range(CharsView text, std::size_t start, std::size_t end);

// "<attribute>: <name of the code> (<code>)", nothing for success (0).
std::optional<std::string> ax_error_text(std::int32_t code, std::string_view attribute);

// The caller's minimum score, 0.65 when absent, clamped to [0, 1].
double edit_threshold(std::optional<double> min_score);

}  // namespace vantrel_orvane_lib::deep_text
