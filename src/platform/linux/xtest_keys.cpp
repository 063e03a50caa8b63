/*
 * Sends synthetic key events through the XTest extension: chords, whole texts and the release of
 * modifiers that are down. The display is opened at first use, and one mutex runs the public
 * operations one at a time, so their key events and mapping changes do not mix. Chords and texts
 * look up their keys in a fresh Keymap snapshot. A symbol the layout lacks is bound to a spare
 * keycode, which takes a fixed order: bind, sync, settle, type, sync, then a longer wait before
 * the keycode is unbound or reused.
 */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/utf8.hpp"
#include "platform/linux/xtest_keys.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

namespace {

using namespace std::chrono_literals;

// A client reads the new mapping when it sees the mapping change; key events that reach it
// sooner are translated with the old one and lost.
constexpr auto kBindSettle = 40ms;
// A client fetches the mapping when it handles the change, so a binding taken back before it has
// handled the keys typed with it turns them into nothing. A loaded machine can delay that well
// past the bind's settle time; typing is the slow fallback, so the wait is generous.
constexpr auto kUnbindSettle = 300ms;
// Typing waits for the server after this many characters, so a long text does not pile up
// requests.
constexpr std::size_t kSyncEvery = 64;

// A character as the key to type: Return and Tab for line breaks and tabs, nothing for other
// control characters.
KeySym keysym_for(char32_t cp) {
  if (cp == U'\n' || cp == U'\r') return XK_Return;
  if (cp == U'\t') return XK_Tab;
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return NoSymbol;
  return xkb_utf32_to_keysym(cp);
}

// Left and right keys count alike, Meta as Alt and Hyper as Super. Lock keys give kNoModifier, so
// release_modifiers() leaves them alone.
Modifiers modifier_of(KeySym sym) {
  switch (sym) {
    case XK_Shift_L:
    case XK_Shift_R: return kShift;
    case XK_Control_L:
    case XK_Control_R: return kCtrl;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return kAlt;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R: return kSuper;
    case XK_ISO_Level3_Shift:
    case XK_Mode_switch: return kLevel3;
    default: return kNoModifier;
  }
}

// Where a symbol sits on the keyboard: press `mods` (core modifier mask), click `keycode`.
struct Stroke {
  KeyCode keycode = 0;
  unsigned mods = 0;
};

class XTestKeys final : public Keys {
 public:
  ~XTestKeys() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  bool available() override {
    std::lock_guard lock(mutex_);
    return open();
  }

  // Returns nothing on success. All lookups that can fail come before the first key event, so an
  // error leaves no modifier pressed.
  std::optional<ChordError> chord(Modifiers modifiers, char32_t key) override {
    std::lock_guard lock(mutex_);
    if (!open()) return ChordError{ChordFailure::unusable, unusable_text()};
    Keymap map(display_);
    if (!map.ok()) return ChordError{ChordFailure::unusable, "clavier illisible"};
    const KeySym sym = xkb_utf32_to_keysym(key);
    if (sym == NoSymbol) return ChordError{ChordFailure::no_keycode, "touche inconnue"};

    std::vector<KeyCode> held;
    for (const Modifiers m : {kCtrl, kShift, kAlt, kSuper, kLevel3}) {
      if ((modifiers & m) == 0) continue;
      const KeyCode code = map.modifier_key(m);
      if (code == 0) return ChordError{ChordFailure::no_keycode, "aucune touche de modification"};
      held.push_back(code);
    }
    // Only the first level is searched, since the modifiers to hold are the caller's choice.
    KeyCode code = map.base_keycode(sym);
    std::optional<KeyCode> lent;
    if (code == 0) {
      // Not on the layout (V on a Cyrillic one): lend it a free keycode for this stroke.
      const auto spares = map.spare_keycodes(1);
      if (spares.empty()) return ChordError{ChordFailure::no_keycode, "aucun code de touche libre"};
      KeySym lower = 0, upper = 0;
      // Both cases are bound, so the lent key still gives the capital when Shift is part of the
      // chord.
      XConvertCase(sym, &lower, &upper);
      bind(spares.front(), lower, upper);
      lent = code = spares.front();
      // Without the sync the request could sit in Xlib's buffer while the settle time runs out.
      XSync(display_, False);
      std::this_thread::sleep_for(kBindSettle);
    }
    for (const KeyCode m : held) XTestFakeKeyEvent(display_, m, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    // Released in reverse order, so the first modifier pressed is the last one lifted.
    for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XSync(display_, False);
    if (lent) {
      std::this_thread::sleep_for(kUnbindSettle);
      // With no symbol on either level the keycode counts as spare again.
      bind(*lent, NoSymbol, NoSymbol);
      XSync(display_, False);
    }
    return std::nullopt;
  }

  Result<void> type_text(std::string_view text) override {
    std::lock_guard lock(mutex_);
    if (!utf8::well_formed(text)) return Error{"saisie impossible : texte UTF-8 invalide"};
    const utf8::Chars chars = utf8::decode(text);
    if (!open()) return Error{"saisie impossible : " + unusable_text()};
    Keymap map(display_);
    if (!map.ok()) return Error{"saisie impossible : clavier illisible"};

    // Characters the layout lacks go on spare keycodes, as many at once as there are spares.
    std::vector<KeyCode> spares = map.spare_keycodes(64);
    // Symbols now lent and their keycodes. The snapshot in `map` predates the bindings and does
    // not know them.
    std::map<KeySym, KeyCode> bound;
    bool bound_any = false;
    // Binds the missing symbols found from `start` on, each once, until the spares run out, so
    // that one settle time serves many characters. With two spares and a Latin layout, "яжя ш"
    // binds я and ж at 0; ш at 4 calls this again and takes over the first spare.
    auto bind_from = [&](std::size_t start) {
      // The spares are about to change meaning, so clients first get time to handle the keys typed
      // with the old one.
      if (bound_any) {
        XSync(display_, False);
        std::this_thread::sleep_for(kUnbindSettle);
      }
      bound.clear();
      for (std::size_t i = start; i < chars.size() && bound.size() < spares.size(); ++i) {
        const KeySym sym = keysym_for(chars[i]);
        if (sym == NoSymbol || bound.contains(sym) || map.stroke(sym)) continue;
        const KeyCode code = spares[bound.size()];
        bind(code, sym, sym);  // both levels: with one, X would fold the case
        bound.emplace(sym, code);
      }
      bound_any = true;
      XSync(display_, False);
      std::this_thread::sleep_for(kBindSettle);
    };

    std::size_t since_sync = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      // The line feed that follows types the Return, so "a\r\nb" gives one line break. A lone
      // carriage return still types its own.
      if (chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') continue;
      const KeySym sym = keysym_for(chars[i]);
      if (sym == NoSymbol) continue;
      if (const auto stroke = map.stroke(sym)) {
        press_stroke(map, *stroke);
      } else {
        // Without spares nothing was ever bound, so clear() merely syncs. The characters before
        // this one have already been typed.
        if (spares.empty()) {
          clear(bound);
          return Error{"saisie impossible : aucun code de touche libre"};
        }
        if (!bound.contains(sym)) bind_from(i);
        // bind_from(i) starts at this very character and there is at least one spare, so at()
        // finds it. No modifier is needed because both levels hold the symbol.
        press_stroke(map, Stroke{bound.at(sym), 0});
      }
      if (++since_sync == kSyncEvery) {
        XSync(display_, False);
        since_sync = 0;
      }
    }
    XSync(display_, False);
    if (bound_any) {
      std::this_thread::sleep_for(kUnbindSettle);
      clear(bound);
    }
    return {};
  }

  // Reads which keys the server holds as down, so it covers real and synthetic presses alike. An
  // unusable display reads as no modifier.
  Modifiers held_modifiers() override {
    std::lock_guard lock(mutex_);
    if (!open()) return kNoModifier;
    Modifiers held = kNoModifier;
    for_each_down_modifier([&](KeyCode, Modifiers m) { held |= m; });
    return held;
  }

  // Sends a release for each matching key that is down; with both Shift keys held, that is two.
  // Nothing here presses them again.
  void release_modifiers(Modifiers modifiers) override {
    std::lock_guard lock(mutex_);
    if (!open()) return;
    for_each_down_modifier([&](KeyCode code, Modifiers m) {
      if ((m & modifiers) != 0) XTestFakeKeyEvent(display_, code, False, CurrentTime);
    });
    XSync(display_, False);
  }

 private:
  // The server's keyboard description, read afresh for each operation (the layout may change).
  class Keymap {
   public:
    explicit Keymap(Display* display) : display_(display) {
      xkb_ = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
      XkbStateRec state{};
      // If the state cannot be read, the first group and no locks are assumed.
      if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
        group_ = state.group;
        locked_ = state.locked_mods;
      }
      modmap_ = XGetModifierMapping(display);
    }
    ~Keymap() {
      if (xkb_ != nullptr) XkbFreeKeyboard(xkb_, 0, True);
      if (modmap_ != nullptr) XFreeModifiermap(modmap_);
    }
    // The destructor frees both maps, so a copy would free them twice.
    Keymap(const Keymap&) = delete;
    Keymap& operator=(const Keymap&) = delete;

    // Check this before any lookup: they use both pointers without testing them.
    bool ok() const { return xkb_ != nullptr && modmap_ != nullptr; }

    // A key whose first level in the current group gives `sym`.
    KeyCode base_keycode(KeySym sym) const {
      for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code) {
        const int groups = XkbKeyNumGroups(xkb_, code);
        if (groups == 0) continue;
        // A key may have fewer groups than the layout, so the index wraps: group 1 on a key with
        // one group reads group 0.
        if (XkbKeySymEntry(xkb_, code, 0, group_ % groups) == sym) return static_cast<KeyCode>(code);
      }
      return 0;
    }

    // How to type `sym` on the current group with modifiers we can press, checked against the
    // locks in force (Caps Lock turns a level round).
    std::optional<Stroke> stroke(KeySym sym) const {
      // Takes the first fit, going by lowest keycode, then lowest level, then fewest modifiers.
      for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code) {
        const int groups = XkbKeyNumGroups(xkb_, code);
        if (groups == 0) continue;
        const int group = group_ % groups;
        const int width = XkbKeyGroupWidth(xkb_, code, group);
        for (int level = 0; level < width; ++level) {
          if (XkbKeySymEntry(xkb_, code, level, group) != sym) continue;
          for (const unsigned mods : level_masks(code, group, level)) {
            if (!pressable(mods)) continue;
            unsigned consumed = 0;
            KeySym got = NoSymbol;
            const unsigned state = XkbBuildCoreState(mods | locked_, group_);
            // Translates the candidate as a client would, with the locks added. With Caps Lock on,
            // an ordinary letter key pressed alone gives "A", so it is turned down for "a" and the
            // search goes on.
            if (XkbTranslateKeyCode(xkb_, static_cast<KeyCode>(code), state, &consumed, &got) && got == sym) {
              return Stroke{static_cast<KeyCode>(code), mods};
            }
          }
        }
      }
      return std::nullopt;
    }

    // Keycodes with no symbol in any group, free to lend.
    std::vector<KeyCode> spare_keycodes(std::size_t most) const {
      std::vector<KeyCode> out;
      // Works down from the highest keycode. The 255 limit is there because a KeyCode has eight
      // bits.
      for (int code = xkb_->max_key_code; code >= xkb_->min_key_code && out.size() < most; --code) {
        if (code > 255 || XkbKeyNumGroups(xkb_, code) != 0) continue;
        out.push_back(static_cast<KeyCode>(code));
      }
      return out;
    }

    // The first key that sets this core modifier bit.
    KeyCode key_for_mask(unsigned mask) const {
      for (int bit = 0; bit < 8; ++bit) {
        if ((mask & (1u << bit)) == 0) continue;
        for (int k = 0; k < modmap_->max_keypermod; ++k) {
          // The map holds max_keypermod slots for each of the eight modifiers, and a zero slot is
          // empty.
          const KeyCode code = modmap_->modifiermap[bit * modmap_->max_keypermod + k];
          if (code != 0) return code;
        }
      }
      return 0;
    }

    // Shift and Control have fixed bits in the core mask. The others sit on whichever bit the
    // keymap gives them, so they are found by symbol. Returns 0 if the keyboard has no such key.
    KeyCode modifier_key(Modifiers m) const {
      switch (m) {
        case kShift: return key_for_mask(ShiftMask);
        case kCtrl: return key_for_mask(ControlMask);
        default: {
          const KeySym sym = m == kAlt ? XK_Alt_L : m == kSuper ? XK_Super_L : XK_ISO_Level3_Shift;
          return XKeysymToKeycode(display_, sym);
        }
      }
    }

   private:
    // Modifier masks that lead to this level of the key. No modifier is a candidate for level 0
    // even if the key type does not list it.
    std::vector<unsigned> level_masks(int code, int group, int level) const {
      std::vector<unsigned> masks;
      if (level == 0) masks.push_back(0);
      const XkbKeyTypePtr type = XkbKeyKeyType(xkb_, code, group);
      for (int i = 0; i < type->map_count; ++i) {
        const auto& entry = type->map[i];
        // Entries that need Caps Lock are left out, since typing with them would mean toggling it.
        if (entry.active && entry.level == level && (entry.mods.mask & LockMask) == 0) masks.push_back(entry.mods.mask);
      }
      std::ranges::sort(masks, {}, [](unsigned m) { return __builtin_popcount(m); });
      return masks;
    }

    // press_stroke() relies on this: it presses a key for each bit without checking that one
    // exists.
    bool pressable(unsigned mods) const {
      for (int bit = 0; bit < 8; ++bit) {
        if ((mods & (1u << bit)) != 0 && key_for_mask(1u << bit) == 0) return false;
      }
      return true;
    }

    Display* display_;
    XkbDescPtr xkb_ = nullptr;
    XModifierKeymap* modmap_ = nullptr;
    int group_ = 0;
    unsigned locked_ = 0;
  };

  // Call with mutex_ held. The display is tried once, and a failure lasts for the life of the
  // object.
  bool open() {
    if (!tried_) {
      tried_ = true;
      display_ = XOpenDisplay(nullptr);
      int event = 0, error = 0, major = 0, minor = 0;
      xtest_ = display_ != nullptr && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    return display_ != nullptr && xtest_;
  }

  // Meaningful only after open() has returned false.
  std::string unusable_text() const {
    return display_ == nullptr ? "aucun affichage X" : "l’extension XTest est absente";
  }

  // Changes the mapping for every client of the server, and only queues the request; the sync and
  // the wait are left to the caller.
  void bind(KeyCode code, KeySym lower, KeySym upper) {
    KeySym syms[2] = {lower, upper};
    XChangeKeyboardMapping(display_, code, 2, syms, 1);
  }

  void clear(const std::map<KeySym, KeyCode>& bound) {
    for (const auto& [sym, code] : bound) bind(code, NoSymbol, NoSymbol);
    XSync(display_, False);
  }

  // Holds the modifiers around a single click of the key. The events are queued, and the caller
  // syncs.
  void press_stroke(const Keymap& map, const Stroke& stroke) {
    std::vector<KeyCode> mods;
    for (int bit = 0; bit < 8; ++bit) {
      if ((stroke.mods & (1u << bit)) != 0) mods.push_back(map.key_for_mask(1u << bit));
    }
    for (const KeyCode m : mods) XTestFakeKeyEvent(display_, m, True, CurrentTime);
    XTestFakeKeyEvent(display_, stroke.keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, stroke.keycode, False, CurrentTime);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
  }

  // Calls `visit` once per key that is down, so the same modifier can come twice.
  template <class F>
  void for_each_down_modifier(F&& visit) {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    // The 32 bytes hold one bit per keycode: code 38 is bit 6 of byte 4. X keycodes start at 8.
    for (int code = 8; code < 256; ++code) {
      if ((keys[code / 8] & (1 << (code % 8))) == 0) continue;
      // Looks at the first group and level whatever the current layout, so held modifiers do not
      // alter the answer.
      const Modifiers m = modifier_of(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(code), 0, 0));
      if (m != kNoModifier) visit(static_cast<KeyCode>(code), m);
    }
  }

  std::mutex mutex_;
  Display* display_ = nullptr;
  bool tried_ = false;
  bool xtest_ = false;
};

}  // namespace

// Building the object does not touch the display; the first call to one of its methods does.
std::unique_ptr<Keys> make_xtest_keys() { return std::make_unique<XTestKeys>(); }

}  // namespace vantrel_orvane_lib::platform::linux_impl
