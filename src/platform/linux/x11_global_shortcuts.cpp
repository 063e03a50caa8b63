/*
 * Registers system-wide shortcuts with the X server and reports their presses and releases to one
 * listener. The first grab opens the display and starts a thread that sleeps in poll on two
 * descriptors: the X connection and a mailbox. Later grabs and releases are posted to that
 * mailbox, so the tables of grabs and held keys are touched on the display thread alone and need
 * no lock. The listener runs on that thread too, which means a slow one delays both key events and
 * waiting callers.
 */
#include "platform/linux/x11_global_shortcuts.hpp"

#include <poll.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/linux/thread_mailbox.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

namespace {

// Event state also carries lock and mouse button bits. With NumLock on Mod2, Ctrl+K arrives as
// 0x14, and the mask leaves 0x04, the value stored for the grab.
constexpr unsigned kModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Tries the named keys, then F keys, then reads the string as a single UTF-8 character.
KeySym keysym_of(const std::string& key) {
  static const std::map<std::string, KeySym> named{
      {"Space", XK_space},   {"Enter", XK_Return},        {"Escape", XK_Escape},
      {"Tab", XK_Tab},       {"Backspace", XK_BackSpace}, {"Delete", XK_Delete},
      {"Insert", XK_Insert}, {"Home", XK_Home},           {"End", XK_End},
      {"PageUp", XK_Prior},  {"PageDown", XK_Next},       {"Up", XK_Up},
      {"Down", XK_Down},     {"Left", XK_Left},           {"Right", XK_Right},
  };
  if (const auto it = named.find(key); it != named.end()) return it->second;
  // "F5" gives XK_F1 + 4. A lone "F" is too short for this branch and is taken as the letter.
  if (key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    return XK_F1 + static_cast<KeySym>(std::stoi(key.substr(1)) - 1);
  }
  // One character: Latin-1 keysyms are the code points, the others 0x01000000 + code point.
  char32_t cp = 0;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = key.size();
  // Strips the length bits of the lead byte, then each further byte adds six bits. "é" is C3 A9:
  // 3, then (3 << 6) | 0x29 = 0xE9.
  cp = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(key[i]) & 0x3Fu);
  const KeySym sym = cp < 0x100 ? cp : 0x01000000 | cp;
  KeySym lower = 0, upper = 0;
  // "K" and "k" name the same key, and Shift counts only when the accelerator lists it.
  XConvertCase(sym, &lower, &upper);
  return lower;
}

class X11GlobalShortcuts final : public GlobalShortcuts {
 public:
  // No display means no thread was started. The flag is set through the mailbox because that wakes
  // the poll, and the join comes before the close because the loop uses the display until it ends.
  ~X11GlobalShortcuts() override {
    if (!display_) return;
    try {
      mailbox_.run([this] { stopping_ = true; });
    } catch (const PlatformError&) {
      // The thread has already ended.
    }
    thread_.join();
    XCloseDisplay(display_);  // gives back every grab
  }

  // Written without a lock, so set it before the first grab starts the thread that reads it.
  void set_listener(Listener listener) override { listener_ = std::move(listener); }

  // The display is opened on the calling thread, since until then no thread serves the mailbox.
  void grab(Id id, const Accelerator& accelerator) override {
    open_display();
    mailbox_.run([&] { grab_on_thread(id, accelerator); });
  }

  void release(Id id) override {
    if (!display_) return;
    mailbox_.run([&] { release_on_thread(id); });
  }

 private:
  // Modifiers are kept without lock bits; those are added again from lock_masks_ when ungrabbing.
  struct Grabbed {
    KeyCode keycode;
    unsigned modifiers;
  };

  // The lock keeps two first grabs from opening two displays. On failure display_ stays null, so
  // the next grab tries again. The thread starts last, once everything it reads is set.
  void open_display() {
    std::lock_guard lock(open_mutex_);
    if (display_) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw PlatformError("Raccourcis globaux indisponibles : aucun serveur X");
    display_ = display;
    root_ = DefaultRootWindow(display_);
    Bool supported = False;
    // With this on, a held key repeats as presses alone, with one release at the end. handle() has
    // to filter the pairs itself when it is not supported.
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    detectable_repeat_ = supported;
    lock_masks_ = lock_mask_combinations();
    thread_ = std::thread([this] { loop(); });
  }

  // Every combination of CapsLock, NumLock and ScrollLock, so a shortcut works whatever
  // lock is on. NumLock and ScrollLock sit on whichever modifier the keymap gives them.
  std::vector<unsigned> lock_mask_combinations() {
    unsigned num = 0, scroll = 0;
    if (XModifierKeymap* map = XGetModifierMapping(display_)) {
      const KeyCode num_code = XKeysymToKeycode(display_, XK_Num_Lock);
      const KeyCode scroll_code = XKeysymToKeycode(display_, XK_Scroll_Lock);
      for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
          const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
          // Zero marks an empty slot. It must be skipped, because a lock key missing from the
          // keyboard also has keycode 0 and would match.
          if (code == 0) continue;
          if (code == num_code) num = 1u << mod;
          if (code == scroll_code) scroll = 1u << mod;
        }
      }
      XFreeModifiermap(map);
    }
    std::vector<unsigned> masks;
    for (const unsigned caps : {0u, static_cast<unsigned>(LockMask)})
      for (const unsigned n : {0u, num})
        for (const unsigned s : {0u, scroll}) {
          const unsigned mask = caps | n | s;
          // A lock without a modifier leaves its mask at 0 and produces repeats. With NumLock on
          // 0x10 and no ScrollLock, eight combinations shrink to 0, 0x10, 0x02 and 0x12.
          if (std::find(masks.begin(), masks.end(), mask) == masks.end()) masks.push_back(mask);
        }
    return masks;
  }

  void grab_on_thread(Id id, const Accelerator& accelerator) {
    // Done first, so that an id grabbed again with the same keys does not collide with itself
    // below.
    if (grabs_.count(id)) release_on_thread(id);
    const KeyCode keycode = XKeysymToKeycode(display_, keysym_of(accelerator.key));
    if (keycode == 0) throw PlatformError("touche « " + accelerator.key + " » absente du clavier");
    unsigned modifiers = 0;
    if (accelerator.modifiers & kCtrl) modifiers |= ControlMask;
    if (accelerator.modifiers & kAlt) modifiers |= Mod1Mask;
    if (accelerator.modifiers & kShift) modifiers |= ShiftMask;
    if (accelerator.modifiers & kSuper) modifiers |= Mod4Mask;
    // The server lets one client grab the same combination twice without an error, so duplicates
    // are looked for here.
    for (const auto& [other, g] : grabs_) {
      if (g.keycode == keycode && g.modifiers == modifiers) throw PlatformError("combinaison déjà enregistrée");
    }
    // Checked requests answer their own errors, so no process-wide Xlib error handler is
    // needed (GTK owns that one).
    xcb_connection_t* connection = XGetXCBConnection(display_);
    // Lock variants granted so far. If one is refused these are undone, so a shortcut holds under
    // every lock state or not at all.
    std::vector<unsigned> done;
    for (const unsigned locks : lock_masks_) {
      const auto cookie = xcb_grab_key_checked(connection, 0, static_cast<xcb_window_t>(root_),
                                               static_cast<std::uint16_t>(modifiers | locks), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        const int code = error->error_code;
        std::free(error);
        for (const unsigned undo : done) XUngrabKey(display_, keycode, modifiers | undo, root_);
        XFlush(display_);
        if (code == BadAccess) throw PlatformError("combinaison déjà utilisée par une autre application");
        throw PlatformError("le serveur X a refusé la combinaison (erreur " + std::to_string(code) + ")");
      }
      done.push_back(locks);
    }
    grabs_[id] = Grabbed{keycode, modifiers};
  }

  void release_on_thread(Id id) {
    const auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    for (const unsigned locks : lock_masks_)
      XUngrabKey(display_, it->second.keycode, it->second.modifiers | locks, root_);
    // Waits until the server has processed the ungrabs.
    XSync(display_, False);
    // Forgets a key still down for this id, so its later release is not reported.
    for (auto h = held_.begin(); h != held_.end();) h = h->second == id ? held_.erase(h) : std::next(h);
    grabs_.erase(it);
  }

  void loop() {
    const int x_fd = ConnectionNumber(display_);
    while (!stopping_) {
      while (!stopping_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
      }
      mailbox_.drain();
      if (stopping_) break;
      std::array<pollfd, 2> fds{pollfd{x_fd, POLLIN, 0}, pollfd{mailbox_.fd(), POLLIN, 0}};
      const int ready = ::poll(fds.data(), fds.size(), -1);
      if ((ready < 0 && errno != EINTR) || ((fds[0].revents | fds[1].revents) & POLLNVAL)) {
        // Without this thread no grab or release can be served: callers are told, not kept waiting.
        mailbox_.fail("Raccourcis globaux indisponibles : attente des événements X impossible");
        return;
      }
      // Cleared before the next drain, so work posted during that drain still wakes the following
      // poll.
      if (fds[1].revents & POLLIN) mailbox_.clear_wake();
    }
    mailbox_.drain();
    mailbox_.fail("Raccourcis globaux arrêtés");
  }

  // A press is matched on keycode and modifiers, a release on keycode alone. If Ctrl is lifted
  // before K, the release of K still ends Ctrl+K.
  void handle(XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return;
    const auto keycode = static_cast<KeyCode>(event.xkey.keycode);
    if (event.type == KeyPress) {
      if (held_.count(keycode)) return;  // the key repeats while held
      const unsigned modifiers = event.xkey.state & kModifierMask;
      for (const auto& [id, g] : grabs_) {
        if (g.keycode == keycode && g.modifiers == modifiers) {
          held_[keycode] = id;
          notify(id, KeyState::pressed, event.xkey.time);
          return;
        }
      }
      return;
    }
    const auto held = held_.find(keycode);
    if (held == held_.end()) return;
    // Without detectable auto-repeat a held key sends release+press pairs with one time stamp.
    if (!detectable_repeat_ && XEventsQueued(display_, QueuedAfterReading) > 0) {
      // XPeekEvent blocks on an empty queue, hence the count checked first.
      XEvent next;
      XPeekEvent(display_, &next);
      if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time) {
        // Drops the press along with its release. The key stays in held_, so the listener sees one
        // long press.
        XNextEvent(display_, &next);
        return;
      }
    }
    const Id id = held->second;
    held_.erase(held);
    notify(id, KeyState::released, event.xkey.time);
  }

  // The X server's time of the event, in milliseconds.
  void notify(Id id, KeyState state, Time at) {
    if (listener_) listener_(id, state, at);
  }

  std::mutex open_mutex_;
  Display* display_ = nullptr;
  Window root_ = 0;
  bool detectable_repeat_ = false;
  std::vector<unsigned> lock_masks_;
  ThreadMailbox mailbox_;
  std::thread thread_;
  Listener listener_;
  // Owned by the display thread.
  bool stopping_ = false;
  std::map<Id, Grabbed> grabs_;
  // Keys whose press was reported and whose release is still awaited, with the id to report.
  std::map<KeyCode, Id> held_;
};

}  // namespace

std::unique_ptr<GlobalShortcuts> make_x11_global_shortcuts() { return std::make_unique<X11GlobalShortcuts>(); }

}  // namespace vantrel_orvane_lib::platform::linux_impl
