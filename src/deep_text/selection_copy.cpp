/*
 * Learns what is selected in another application by swapping the clipboard for a probe, sending
 * the copy chord and seeing whether the probe was replaced. The order matters: the old contents
 * are saved before the probe goes in, the result is read before they are put back, and
 * RestoreGuard covers the early returns in between. The command wrapper posts that sequence as a
 * job and answers through its reply, and to_json shapes the result.
 */
#include "deep_text/selection_copy.hpp"

#include <algorithm>

#include "core/log.hpp"
#include "deep_text/text.hpp"

namespace vantrel_orvane_lib::deep_text {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib::deep_text";

using platform::kAccessibilityDenied;
using platform::kClipboardOpenFailed;
using platform::kClipboardSetFailed;
constexpr std::string_view kInputInitFailed = "INPUT_INIT_FAILED: ";
constexpr std::string_view kCopyKeyFailed = "COPY_KEY_FAILED: ";
constexpr std::string_view kNoSyntheticInput = "aucune saisie synthétique possible";

Error with_detail(std::string_view code, std::string_view detail) {
  return Error{std::string(code) + std::string(detail)};
}

// Puts every saved format back exactly once, on every way out once the probe has replaced
// them. Restored means nothing was lost: every format offered was saved, and the clipboard
// took them back.
class RestoreGuard {
 public:
  RestoreGuard(platform::Clipboard& clipboard, platform::ClipboardSnapshot saved)
      : clipboard_(clipboard), saved_(std::move(saved)) {}
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;
  // Serves the returns between arm() and the explicit restore, such as a failed chord; after that
  // restore it finds done_ set and changes nothing.
  ~RestoreGuard() {
    if (armed_) restore();
  }

  // The clipboard is no longer what was saved.
  void arm() { armed_ = true; }

  bool restore() {
    if (done_) return restored_;
    done_ = true;
    // Read before saved_ is moved away. One skipped format makes the answer false even when
    // put_back succeeds.
    const bool complete = saved_.skipped.empty();
    auto put = clipboard_.put_back(std::move(saved_));
    if (!put.ok()) log::warn(kTarget, "presse-papiers non rétabli après la copie", {{"erreur", put.error().text}});
    restored_ = put.ok() && complete;
    return restored_;
  }

 private:
  platform::Clipboard& clipboard_;
  platform::ClipboardSnapshot saved_;
  bool armed_ = false;
  bool done_ = false;
  bool restored_ = false;
};

std::optional<std::string> copied_text(platform::Clipboard& clipboard) {
  auto now = clipboard.save();
  if (!now.ok()) return std::nullopt;
  return now.value().text();
}

}  // namespace

void to_json(Json& j, const SelectionCopy& copy) {
  j = Json{{"selectionText", copy.selection_text},
           {"hasSelection", copy.has_selection},
           {"clipboardRestored", copy.clipboard_restored},
           {"mode", copy.mode}};
}

// Stops at the first character that does not fit, so nothing after it slips in: with 2 units,
// "a😀b" gives "a", because the emoji needs two units and 1 + 2 exceeds 2.
std::string cut_to_utf16_units(std::string_view text, std::size_t units) {
  const Chars chars = utf8::decode(text);
  std::size_t used = 0;
  std::size_t kept = 0;
  for (const char32_t c : chars) {
    const std::size_t width = utf8::utf16_units(c);
    if (used + width > units) break;
    used += width;
    ++kept;
  }
  return utf8::encode(CharsView(chars).substr(0, kept));
}

Result<SelectionCopy> read_selection_clipboard(Desktop& desktop, std::optional<std::uint64_t> settle_ms,
                                               std::optional<std::uint64_t> max_units) {
  // The cap is applied to the unsigned value before it becomes a signed duration, so a huge
  // request cannot wrap: 2000 gives 500 ms, absent gives 120 ms, and 0 skips the sleep further
  // down.
  const auto settle = settle_ms ? std::chrono::milliseconds(std::min<std::uint64_t>(*settle_ms, kMaxCopySettle.count()))
                                : kDefaultCopySettle;
  const std::size_t limit = max_units
                                ? static_cast<std::size_t>(std::min<std::uint64_t>(*max_units, kMaxSelectionUnits))
                                : kDefaultSelectionUnits;
  if (!desktop.trusted()) return Error{std::string(kAccessibilityDenied)};

  auto& clipboard = *desktop.clipboard;
  // An earlier paste's text may still be ours, waiting to give the clipboard back.
  clipboard.wait_restored(kPendingRestoreWait);
  auto saved = clipboard.save();
  if (!saved.ok()) return with_detail(kClipboardOpenFailed, saved.error().text);
  RestoreGuard guard(clipboard, std::move(saved).value());

  // Not owned, the probe changed nothing: the previous owner keeps even what the save left out.
  if (auto set = clipboard.set_text(kCopyProbe); !set.ok()) return with_detail(kClipboardSetFailed, set.error().text);
  guard.arm();
  if (!desktop.keys->available()) return with_detail(kInputInitFailed, kNoSyntheticInput);
  const bool terminal = desktop.focus_in_terminal();
  // Modifiers the user still holds would join the synthetic chord and turn it into another
  // shortcut.
  desktop.release_held_modifiers();
  // Ctrl+C would interrupt a terminal's program.
  const auto modifiers =
      static_cast<platform::Modifiers>(terminal ? platform::kCtrl | platform::kShift : platform::kCtrl);
  if (const auto failed = desktop.keys->chord(modifiers, U'c')) {
    return with_detail(failed->failure == platform::ChordFailure::unusable ? kInputInitFailed : kCopyKeyFailed,
                       failed->detail);
  }
  if (settle.count() > 0) desktop.sleep(settle);

  // Must come before restore(), which would replace the copied text with the old contents.
  const auto text = copied_text(clipboard);
  SelectionCopy copy;
  copy.clipboard_restored = guard.restore();
  // A failed read and an untouched probe both leave selection_text unset, which the caller sees as
  // no selection rather than as an error.
  if (text && *text != kCopyProbe) copy.selection_text = cut_to_utf16_units(*text, limit);
  copy.has_selection = copy.selection_text.has_value();
  return copy;
}

void read_selection_clipboard_command(DeepTextState& state, std::optional<std::uint64_t> settle_ms,
                                      std::optional<std::uint64_t> max_units, dispatch::Reply<SelectionCopy> reply) {
  // std::function must be copyable; the reply travels in a shared box.
  auto box = std::make_shared<dispatch::Reply<SelectionCopy>>(std::move(reply));
  // The job refers to state without owning it, so state must outlive the job.
  state.post([&state, box, settle_ms, max_units] {
    box->answer(read_selection_clipboard(state.desktop(), settle_ms, max_units));
  });
}

}  // namespace vantrel_orvane_lib::deep_text
