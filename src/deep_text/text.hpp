#pragma once

// The text of another application's field as code points, and the UTF-16 units in which the
// accessibility interface counts positions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel_orvane_lib::deep_text {

// Code points (Unicode scalar values, plus U+FFFD for undecodable bytes).
using Chars = std::u32string;
using CharsView = std::u32string_view;

// Never fails: each maximal ill-formed subsequence of the bytes becomes one U+FFFD.
Chars decode_utf8(std::string_view bytes);
std::string encode_utf8(CharsView chars);

// UTF-16 units of the decoded text, and of its first `n` characters (all of it when shorter).
std::size_t utf16_len(std::string_view utf8);
std::size_t utf16_len_prefix(std::string_view utf8, std::size_t n);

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
