#include "deep_text/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vantrel_orvane_lib::deep_text {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';

// Decodes the code point at `pos` and advances past it; an ill-formed sequence advances past
// its longest valid-looking prefix (at least one byte) and reads as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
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
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 1; k < length; ++k, ++i) {
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
      pos = i;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  pos = i;
  return cp;
}

constexpr std::size_t units_of(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }

void append_utf8(std::string& out, char32_t cp) {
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

Chars decode_utf8(std::string_view bytes) {
  Chars out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) out += next_code_point(bytes, pos);
  return out;
}

std::string encode_utf8(CharsView chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t cp : chars) append_utf8(out, cp);
  return out;
}

std::size_t utf16_len(std::string_view utf8) { return utf16_len_prefix(utf8, static_cast<std::size_t>(-1)); }

std::size_t utf16_len_prefix(std::string_view utf8, std::size_t n) {
  std::size_t units = 0;
  for (std::size_t pos = 0, count = 0; pos < utf8.size() && count < n; ++count) {
    units += units_of(next_code_point(utf8, pos));
  }
  return units;
}

Utf16Range utf16_range(CharsView text, std::size_t start, std::size_t end) {
  end = std::min(end, text.size());
  start = std::min(start, end);
  Utf16Range range;
  std::size_t i = 0;
  for (; i < start; ++i) range.location += units_of(text[i]);
  for (; i < end; ++i) range.length += units_of(text[i]);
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
  if (std::isnan(value)) return 0.65;
  return std::clamp(value, 0.0, 1.0);
}

}  // namespace vantrel_orvane_lib::deep_text
