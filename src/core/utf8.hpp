#pragma once

// UTF-8 text as code points, and the UTF-16 units in which the web pages and the accessibility
// interface count positions. Decoding never fails: text from another program or the network
// may hold any bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel_orvane_lib::utf8 {

// Code points (Unicode scalar values, plus U+FFFD for undecodable bytes).
using Chars = std::u32string;
using CharsView = std::u32string_view;

inline constexpr char32_t kReplacement = U'\uFFFD';

// Each maximal ill-formed subsequence of the bytes becomes one U+FFFD.
Chars decode(std::string_view bytes);

// U+FFFD for anything that is not a scalar value.
std::string encode(CharsView chars);

// Whether the bytes are UTF-8 with no ill-formed sequence.
bool well_formed(std::string_view bytes);

constexpr std::size_t utf16_units(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }

// UTF-16 units of the decoded text, and of its first `n` characters (all of it when shorter).
std::size_t utf16_len(std::string_view bytes);
std::size_t utf16_len_prefix(std::string_view bytes, std::size_t n);

// Where `units` UTF-16 units into the text fall: the index of the character they end before
// (the text's size past its end), and whether they cut that character in two.
struct Utf16Bound {
  std::size_t index = 0;
  bool inside = false;
  bool operator==(const Utf16Bound&) const = default;
};
Utf16Bound char_at_utf16(CharsView text, std::uint64_t units);

// UTF-16 units before the character `index` (the whole text past its end).
std::uint64_t utf16_offset(CharsView text, std::size_t index);

// The units [location, location + length) of the text as UTF-8; a bound that cuts a character
// in two gives U+FFFD for the half inside the span, as UTF-16 APIs do.
std::string utf16_slice(CharsView text, std::uint64_t location, std::uint64_t length);

}  // namespace vantrel_orvane_lib::utf8
