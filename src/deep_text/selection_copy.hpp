#pragma once

// `read_selection_clipboard`: the focused application's selection, copied with its own copy
// chord onto the clipboard and read from there, for fields the accessibility interface does
// not show. The practitioner's clipboard is put back afterwards, every format of it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/dispatch.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "deep_text/commands.hpp"
#include "deep_text/field.hpp"

namespace vantrel_orvane_lib::deep_text {

// Put on the clipboard before the copy chord: still there afterwards, nothing was copied.
inline constexpr std::string_view kCopyProbe = "\u200B__vantrel_orvane_deep_text_copy_probe__\u200B";

inline constexpr std::chrono::milliseconds kDefaultCopySettle{120};
inline constexpr std::chrono::milliseconds kMaxCopySettle{500};
inline constexpr std::size_t kDefaultSelectionUnits = 3000;
inline constexpr std::size_t kMaxSelectionUnits = 20000;
// The longest wait for a restore left by an earlier paste (the clipboard's own cap, and some).
inline constexpr std::chrono::milliseconds kPendingRestoreWait{3500};

struct SelectionCopy {
  std::optional<std::string> selection_text;
  bool has_selection = false;
  bool clipboard_restored = false;
  std::string mode = "clipboard-copy";
  bool operator==(const SelectionCopy&) const = default;
};

void to_json(Json& j, const SelectionCopy& copy);

// The longest prefix of whole characters of `text` within `units` UTF-16 units, as valid UTF-8.
std::string cut_to_utf16_units(std::string_view text, std::size_t units);

Result<SelectionCopy> read_selection_clipboard(Desktop& desktop, std::optional<std::uint64_t> settle_ms,
                                               std::optional<std::uint64_t> max_units);

void read_selection_clipboard_command(DeepTextState& state, std::optional<std::uint64_t> settle_ms,
                                      std::optional<std::uint64_t> max_units, dispatch::Reply<SelectionCopy> reply);

}  // namespace vantrel_orvane_lib::deep_text
