#pragma once

// The clipboard facility: our own owner of the desktop's clipboard, for pasting a text into
// another application and putting back what the clipboard held before.
//
// How a paste uses it (every call from any thread but the facility's own):
//
//   auto clipboard = platform::system_clipboard();
//   auto saved = clipboard->save();                      // every format the owner offers
//   if (!saved) return "CLIPBOARD_OPEN_FAILED: " + saved.error().text;
//   if (auto set = clipboard->set_text(text); !set) return "CLIPBOARD_SET_FAILED: " + ...;
//   auto before = clipboard->last_request();             // watchers may read the text at once
//   ... send the paste chord ...
//   auto receipt = clipboard->wait_for_receipt(before, 2s);
//   clipboard->restore_when_quiet(std::move(saved).value(), 80ms);   // on every path
//   if (receipt.outcome != ReceiptOutcome::Received) ... nothing was pasted ...
//
// restore_when_quiet returns at once: the clipboard's thread puts the snapshot back once no
// request has come for the settle time, and only if we still own the clipboard (a copy the
// user made meanwhile wins). Every later operation waits for that restore first, so a second
// paste never saves our own pasted text as "the previous content".
//
// At quit, hand_over_to_manager gives what we own to a running clipboard manager, so the
// content outlives the process.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vantrel_orvane_lib::platform {

// The codes a failed save and a failed set are reported under, followed by the facility's text;
// the web UI recognises them.
inline constexpr std::string_view kClipboardOpenFailed = "CLIPBOARD_OPEN_FAILED: ";
inline constexpr std::string_view kClipboardSetFailed = "CLIPBOARD_SET_FAILED: ";

// One format of the clipboard's content: the target's name as the owner announced it
// ("UTF8_STRING", "image/png", ...) and its bytes.
struct ClipboardItem {
  std::string target;
  std::vector<std::uint8_t> data;
  std::string type{};  // the type the owner gave the data, when it is not the target's name
  bool operator==(const ClipboardItem&) const = default;
};

// What the clipboard held, format by format in the owner's order.
struct ClipboardSnapshot {
  bool had_owner = false;  // false: the clipboard was empty
  std::vector<ClipboardItem> items;
  // Targets left out: the owner did not answer in time, refused, or the size bound was hit.
  std::vector<std::string> skipped;

  // The UTF-8 text among the items, if any.
  std::optional<std::string> text() const;
  const ClipboardItem* find(std::string_view target) const;
  bool operator==(const ClipboardSnapshot&) const = default;
};

// Bounds of save(): a slow, huge or silent owner must not hold a paste up.
struct SaveLimits {
  // The longest wait for an answer, or for the next piece of an incremental one.
  std::chrono::milliseconds per_target{300};
  std::chrono::milliseconds total{2000};
  std::size_t max_total_bytes = 64u << 20;  // formats beyond it are skipped
};

// A request another application made for our content.
struct ClipboardRequest {
  std::uint64_t serial = 0;  // counts every request served since the facility started
  std::string target;
  bool text_target = false;   // UTF8_STRING, text/plain;charset=utf-8 or STRING
  bool from_manager = false;  // made by the owner of CLIPBOARD_MANAGER, never a receipt
  bool operator==(const ClipboardRequest&) const = default;
};

enum class ReceiptOutcome {
  Received,  // a reader took the text
  TimedOut,  // nobody asked for the text in time
  Lost,      // another owner took the clipboard before anyone read it
};

struct Receipt {
  ReceiptOutcome outcome = ReceiptOutcome::TimedOut;
  std::optional<ClipboardRequest> request;  // the request that counts as the receipt
};

enum class HandOver {
  Saved,      // the manager took a copy
  NotOwner,   // nothing of ours on the clipboard
  NoManager,  // no clipboard manager runs
};

// Targets served for a text we own. TARGETS and TIMESTAMP are served as well.
inline constexpr std::string_view kTextTargets[] = {"text/plain;charset=utf-8", "UTF8_STRING", "STRING"};

// The operations in order of the calls; failures carry the facility's own text (French).
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Reads every target of the current owner within `limits`; our own content when we are the
  // owner. An empty clipboard gives a snapshot without owner. Fails when the display cannot be
  // reached.
  virtual Result<ClipboardSnapshot> save(const SaveLimits& limits = {}) = 0;

  // Owns the clipboard with `text` (valid UTF-8), stamped with the server's time.
  virtual Result<void> set_text(std::string_view text) = 0;

  // The serial of the latest request served so far; a receipt is a later request.
  virtual std::uint64_t last_request() = 0;

  // Waits for a request for a text target with a serial above `after`, not from the clipboard
  // manager, served in full (an incremental transfer included). Ends early when the clipboard
  // is lost.
  virtual Receipt wait_for_receipt(std::uint64_t after, std::chrono::milliseconds timeout) = 0;

  // Whether the clipboard is still ours.
  virtual bool owns_clipboard() = 0;

  // Puts `snapshot` back once nobody has asked for our content for `settle`, only while we
  // still own the clipboard. A snapshot without items leaves the current content (an empty
  // clipboard keeps the pasted text). Returns at once; later operations wait for it.
  virtual void restore_when_quiet(ClipboardSnapshot snapshot, std::chrono::milliseconds settle) = 0;

  // Puts `snapshot` back at once, whoever owns the clipboard now: we own it with every saved
  // item, or, for a snapshot without items, nobody owns it (the clipboard is empty again).
  // For a read that let another application take the clipboard on purpose (a copy chord).
  virtual Result<void> put_back(ClipboardSnapshot snapshot) = 0;

  // Waits for a pending restore; false when it has not finished within `timeout`.
  virtual bool wait_restored(std::chrono::milliseconds timeout) = 0;

  // Asks the clipboard manager to keep a copy of what we own (SAVE_TARGETS on
  // CLIPBOARD_MANAGER), waiting at most `bound` in all.
  virtual Result<HandOver> hand_over_to_manager(std::chrono::milliseconds bound) = 0;
};

// The desktop's clipboard: an X11 owner with its own thread and display connection, opened
// on first use (nothing happens until then). Shared by every user in the process.
std::shared_ptr<Clipboard> system_clipboard();

}  // namespace vantrel_orvane_lib::platform
