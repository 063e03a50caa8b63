/*
 * Converts between UTF-8 bytes and code points, and maps code point indexes to UTF-16 offsets and
 * back. Everything that reads bytes steps through `next_code_point`, which moves forward by at
 * least one byte per call, so the loops end on any input. Positions on decoded text are found by
 * summing `utf16_units` from the start, so each lookup is linear in the text.
 */
#include "core/utf8.hpp"

namespace vantrel_orvane_lib::utf8 {
namespace {

// Decodes the code point at `pos` and advances past it; an ill-formed sequence advances past
// its longest valid-looking prefix (at least one byte), reads as U+FFFD and clears `ok`.
char32_t next_code_point(std::string_view s, std::size_t& pos, bool& ok) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    ++pos;
    ok = false;
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 1; k < length; ++k, ++i) {
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
      // The byte that broke the sequence is not consumed, since it may start a character of its
      // own: E2 82 41 reads as U+FFFD, then 'A'.
      pos = i;
      ok = false;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  pos = i;
  return cp;
}

// The lead byte carries the length and the top bits, each later byte six more: U+00E9 becomes C3
// A9. Surrogates and values above U+10FFFF have no UTF-8 form and are replaced first.
void append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

Chars decode(std::string_view bytes) {
  Chars out;
  // Each code point takes at least one byte, so this is enough room for any input.
  out.reserve(bytes.size());
  bool ok = true;
  for (std::size_t pos = 0; pos < bytes.size();) out += next_code_point(bytes, pos, ok);
  return out;
}

std::string encode(CharsView chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t cp : chars) append(out, cp);
  return out;
}

bool well_formed(std::string_view bytes) {
  bool ok = true;
  for (std::size_t pos = 0; pos < bytes.size() && ok;) next_code_point(bytes, pos, ok);
  return ok;
}

// The largest size_t as the limit means that the end of the bytes stops the count.
std::size_t utf16_len(std::string_view bytes) { return utf16_len_prefix(bytes, static_cast<std::size_t>(-1)); }

std::size_t utf16_len_prefix(std::string_view bytes, std::size_t n) {
  std::size_t units = 0;
  bool ok = true;
  for (std::size_t pos = 0, count = 0; pos < bytes.size() && count < n; ++count) {
    units += utf16_units(next_code_point(bytes, pos, ok));
  }
  return units;
}

// In "a😀b" the characters begin at units 0, 1 and 3: units = 3 gives {2, false}, while units = 2
// falls between the halves of the emoji and gives {1, true}.
Utf16Bound char_at_utf16(CharsView text, std::uint64_t units) {
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (at >= units) return {i, false};
    at += utf16_units(text[i]);
    if (at > units) return {i, true};
  }
  return {text.size(), false};
}

std::uint64_t utf16_offset(CharsView text, std::size_t index) {
  std::uint64_t units = 0;
  for (std::size_t i = 0; i < index && i < text.size(); ++i) units += utf16_units(text[i]);
  return units;
}

std::string utf16_slice(CharsView text, std::uint64_t location, std::uint64_t length) {
  if (length == 0) return {};
  // Saturates instead of wrapping, so a huge length means "to the end of the text".
  const std::uint64_t end_units = length > UINT64_MAX - location ? UINT64_MAX : location + length;
  const Utf16Bound first = char_at_utf16(text, location);
  const Utf16Bound last = char_at_utf16(text, end_units);
  std::string out;
  if (first.inside && first.index == last.index) return encode(CharsView(&kReplacement, 1));
  std::size_t from = first.index;
  // The cut character gives its second half as U+FFFD and is then stepped over: units [2, 4) of
  // "a😀b" give U+FFFD and "b".
  if (first.inside) {
    out = encode(CharsView(&kReplacement, 1));
    ++from;
  }
  if (last.index > from) out += encode(text.substr(from, last.index - from));
  if (last.inside) out += encode(CharsView(&kReplacement, 1));
  return out;
}

}  // namespace vantrel_orvane_lib::utf8
