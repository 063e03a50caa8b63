#include "delivery/delivery.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/log.hpp"
#include "delivery/texts.hpp"

namespace vantrel_orvane_lib::delivery {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib::commands";

// Terminals whose fields the accessibility interface does not show, by the class part of
// WM_CLASS, lower case. All of them paste with Ctrl+Shift+V; a plain Ctrl+V hands the shell ^V.
constexpr std::array<std::string_view, 20> kTerminalClasses = {
    "lxterminal",     "xterm",          "uxterm",        "urxvt",       "rxvt",
    "gnome-terminal", "xfce4-terminal", "mate-terminal", "konsole",     "terminator",
    "tilix",          "sakura",         "guake",         "tilda",       "alacritty",
    "kitty",          "terminology",    "qterminal",     "st-256color", "org.wezfurlong.wezterm",
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

Error with_detail(std::string_view code, const Error& error) { return Error{std::string(code) + error.text}; }

}  // namespace

bool trusted(Facilities& facilities) {
  return facilities.keys->available() && facilities.accessibility->registry_answers();
}

Result<platform::FocusedElement> focused_element(Facilities& facilities) {
  if (!trusted(facilities)) return Error{std::string(texts::kAccessibilityDenied)};
  auto element = facilities.accessibility->focused_element();
  if (!element.ok()) return Error{std::string(texts::kNoFocusedElement)};
  return element;
}

bool focus_in_terminal(Facilities& facilities) {
  if (const auto element = facilities.accessibility->focused_element(); element.ok()) {
    if (element.value().role == platform::Role::terminal) return true;
  }
  const auto window = facilities.accessibility->active_window();
  if (!window) return false;
  const std::string name = lower(window->wm_class);
  return std::ranges::find(kTerminalClasses, name) != kTerminalClasses.end();
}

void release_held_modifiers(Facilities& facilities) {
  auto& keys = *facilities.keys;
  const auto& timing = facilities.timing;
  platform::Modifiers held = keys.held_modifiers();
  for (auto waited = std::chrono::milliseconds{0}; held != platform::kNoModifier && waited < timing.modifier_wait;
       waited += timing.modifier_poll) {
    timing.sleep(timing.modifier_poll);
    held = keys.held_modifiers();
  }
  // Still down: X would add them to our keys (Ctrl+Alt+V). Let go of them, never press again.
  if (held != platform::kNoModifier) keys.release_modifiers(held);
}

Result<void> paste_via_clipboard(Facilities& facilities, std::string_view text, std::chrono::milliseconds settle,
                                 bool terminal) {
  auto& clipboard = *facilities.clipboard;
  auto saved = clipboard.save();
  if (!saved.ok()) return with_detail(texts::kClipboardOpenFailed, saved.error());
  // From here the clipboard may have changed: every path puts it back.
  auto restore = [&] { clipboard.restore_when_quiet(std::move(saved).value(), settle); };
  if (auto set = clipboard.set_text(text); !set.ok()) {
    restore();
    return with_detail(texts::kClipboardSetFailed, set.error());
  }
  release_held_modifiers(facilities);
  // Programs that watch the clipboard may read the text as soon as it is set: only a read
  // after the chord is the target's.
  const std::uint64_t before = clipboard.last_request();
  const platform::Modifiers chord = terminal ? platform::kCtrl | platform::kShift : platform::kCtrl;
  if (const auto failed = facilities.keys->chord(static_cast<platform::Modifiers>(chord), U'v')) {
    restore();
    log::debug(kTarget, "raccourci de collage impossible", {{"detail", failed->detail}});
    return Error{std::string(failed->failure == platform::ChordFailure::unusable ? texts::kEventSourceFailed
                                                                                 : texts::kKeyboardEventFailed)};
  }
  const auto receipt = clipboard.wait_for_receipt(before, facilities.timing.receipt_timeout);
  restore();
  if (receipt.outcome != platform::ReceiptOutcome::Received) return Error{std::string(texts::kClipboardNotRead)};
  return {};
}

Result<void> inject_text(Facilities& facilities, std::string_view text) {
  if (text.empty()) return {};
  if (!trusted(facilities)) return Error{std::string(texts::kAccessibilityDenied)};
  const bool terminal = focus_in_terminal(facilities);
  auto pasted = paste_via_clipboard(facilities, text, kInjectSettle, terminal);
  if (pasted.ok()) return pasted;
  // A target that ignored the paste may take typed keys as commands: type nothing.
  if (pasted.error().text == texts::kClipboardNotRead) return pasted;
  log::warn(kTarget, "collage impossible, saisie du texte au clavier", {{"erreur", pasted.error().text}});
  // Return would run each line in a shell.
  if (terminal && text.find_first_of("\r\n") != std::string_view::npos) {
    return Error{std::string(texts::kTerminalMultiline)};
  }
  release_held_modifiers(facilities);
  return facilities.keys->type_text(text);
}

DeliveryState::DeliveryState(Facilities facilities)
    : facilities_(std::move(facilities)), worker_("delivery", [](std::string_view text) {
        log::error(kTarget, "livraison : exception", {{"detail", text}});
      }) {}

DeliveryState::~DeliveryState() = default;

void DeliveryState::post(std::function<void()> job) { worker_.post(std::move(job)); }

void inject_text_command(DeliveryState& state, std::string text, dispatch::Reply<void> reply) {
  // std::function must be copyable; the reply travels in a shared box.
  auto box = std::make_shared<dispatch::Reply<void>>(std::move(reply));
  state.post([&state, box, text = std::move(text)] { box->answer(inject_text(state.facilities(), text)); });
}

void accessibility_permission_granted_command(DeliveryState& state, dispatch::Reply<bool> reply) {
  auto box = std::make_shared<dispatch::Reply<bool>>(std::move(reply));
  state.post([&state, box] { box->resolve(trusted(state.facilities())); });
}

}  // namespace vantrel_orvane_lib::delivery
