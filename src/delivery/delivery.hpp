#pragma once

// Text delivery into the focused application: the paste through our own clipboard with a
// synthetic Ctrl+V (Ctrl+Shift+V in terminals), the typed fallback, and the two commands.
// Everything here blocks (it waits for the target to read the clipboard), so the commands run
// on the delivery worker, never on the main loop.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/dispatch.hpp"
#include "core/result.hpp"
#include "core/serial_worker.hpp"
#include "platform/accessibility.hpp"
#include "platform/clipboard.hpp"
#include "platform/keys.hpp"

namespace vantrel_orvane_lib::delivery {

using namespace std::chrono_literals;

struct Timing {
  std::chrono::milliseconds receipt_timeout = 2s;   // no read by then: nothing was pasted
  std::chrono::milliseconds modifier_wait = 500ms;  // for the push-to-talk keys to come up
  std::chrono::milliseconds modifier_poll = 10ms;
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
};

inline constexpr std::chrono::milliseconds kInjectSettle{80};

struct Facilities {
  std::shared_ptr<platform::Clipboard> clipboard;
  std::shared_ptr<platform::Keys> keys;
  std::shared_ptr<platform::Accessibility> accessibility;
  Timing timing;
};

// Synthetic keys work and the accessibility registry answers.
bool trusted(Facilities& facilities);

// The focused element of the active window, for commands that read or change it.
// "ACCESSIBILITY_DENIED" or "NO_FOCUSED_ELEMENT".
Result<platform::FocusedElement> focused_element(Facilities& facilities);

// Whether the focus is in a terminal: its role says so, or the active window's class is one
// of the terminals known to have no accessibility.
bool focus_in_terminal(Facilities& facilities);

// Puts `text` on the clipboard, sends the paste chord and waits until the target has read the
// text; the previous content comes back `settle` after the last read, on every path.
Result<void> paste_via_clipboard(Facilities& facilities, std::string_view text, std::chrono::milliseconds settle,
                                 bool terminal = false);

// Waits for the user's modifier keys to come up, then lets go of those still down.
void release_held_modifiers(Facilities& facilities);

Result<void> inject_text(Facilities& facilities, std::string_view text);

// One per application: the facilities and the worker the commands run on, one after another.
class DeliveryState {
 public:
  explicit DeliveryState(Facilities facilities);
  ~DeliveryState();
  DeliveryState(const DeliveryState&) = delete;
  DeliveryState& operator=(const DeliveryState&) = delete;

  Facilities& facilities() { return facilities_; }
  void post(std::function<void()> job);

 private:
  Facilities facilities_;
  SerialWorker worker_;  // last: it ends, queued calls run, before the facilities go
};

void inject_text_command(DeliveryState& state, std::string text, dispatch::Reply<void> reply);
void accessibility_permission_granted_command(DeliveryState& state, dispatch::Reply<bool> reply);

}  // namespace vantrel_orvane_lib::delivery
