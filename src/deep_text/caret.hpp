#pragma once

// The text around the caret of the focused field, read without moving the caret or touching
// the clipboard. Positions in UTF-16 units.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"
#include "deep_text/field.hpp"

namespace vantrel_orvane_lib::deep_text {

inline constexpr std::uint64_t kDefaultCaretSpan = 1500;

struct CaretWindow {
  std::string window_text;
  std::uint64_t caret_offset = 0;
  std::uint64_t field_len = 0;
  std::string mode;  // "AXStringForRange" or "AXValue"
  std::string target;
  bool operator==(const CaretWindow&) const = default;
};

void to_json(Json& json, const CaretWindow& window);

Result<CaretWindow> read_caret_window(Desktop& desktop, std::optional<std::uint64_t> before,
                                      std::optional<std::uint64_t> after);

}  // namespace vantrel_orvane_lib::deep_text
