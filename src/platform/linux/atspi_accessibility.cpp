#include <atspi/atspi-constants.h>
#include <gio/gio.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/utf8.hpp"
#include "platform/linux/atspi_accessibility.hpp"

namespace vantrel_orvane_lib::platform::linux_impl {

namespace {

using namespace std::chrono_literals;

// How long one call to another program may take (ms); libatspi would wait 25 s.
constexpr int kCallTimeoutMs = 800;
// How long a caller waits for the tracker thread at most.
constexpr auto kCallBound = 3s;
// The first connection retries a bus or registry that is still starting, within this bound
// (under the caller's bound, so that an answer still comes from the connection itself).
constexpr auto kConnectBound = 2500ms;
constexpr auto kConnectPause = 100ms;
constexpr const char* kFocusEvent = "object:state-changed:focused";

Role role_of(guint32 role) {
  switch (role) {
    case ATSPI_ROLE_TERMINAL: return Role::terminal;
    case ATSPI_ROLE_PASSWORD_TEXT: return Role::password_text;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_EDITBAR: return Role::text;
    default: return Role::other;
  }
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;

// The focus tracker speaks the accessibility protocol over D-Bus connections of its own, on
// a thread with its own main context. libatspi is not used for this: its one connection is
// the one GTK's accessibility bridge serves our own windows on, from the main loop; moving it
// to another context (or querying from the main loop, where a field of our own windows would
// wait on that very loop) breaks one or the other.
class AtspiAccessibility final : public Accessibility {
 public:
  AtspiAccessibility() {
    // The session bus as the environment names it now; a bus that is not there yet may come.
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (address != nullptr) session_address_ = address;
    g_free(address);
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] { run(); });
  }

  ~AtspiAccessibility() override {
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    std::lock_guard lock(x_mutex_);
    if (x_ != nullptr) xcb_disconnect(x_);
  }

  bool registry_answers() override {
    return on_thread<bool>(false, [this] { return connect() && ping_registry(); });
  }

  Result<FocusedElement> focused_element() override {
    auto element =
        on_thread<Result<FocusedElement>>(Error{"le suivi du focus ne répond pas"}, [this] { return current_focus(); });
    const auto window = active_window();
    if (!window || window->pid == 0) return Error{"le focus connu n’est pas dans la fenêtre active"};
    if (element.ok() && window->pid == element.value().pid) return element;
    // Focus changes are only heard once we listen: a field focused before that (or while the
    // bus was starting) is looked for in the active window's application. Never in ours: its
    // bridge answers from the main loop, which may be the one waiting here.
    if (window->pid == static_cast<std::int64_t>(getpid())) {
      return Error{"le focus connu n’est pas dans la fenêtre active"};
    }
    element = on_thread<Result<FocusedElement>>(Error{"le suivi du focus ne répond pas"},
                                                [this, pid = window->pid] { return search_focus(pid); });
    if (element.ok() && window->pid == element.value().pid) return element;
    return Error{"le focus connu n’est pas dans la fenêtre active"};
  }

  std::optional<std::string> application_title(const FocusedElement& element) override {
    return on_thread<std::optional<std::string>>(std::nullopt, [this, element] { return title_of(element); });
  }

  AxAnswer<std::string> text(const FocusedElement& element) override {
    return on_thread(timed_out<std::string>(), [this, element]() -> AxAnswer<std::string> {
      auto chars = read_text(element);
      if (!chars) return AxAnswer<std::string>::failed(chars.code);
      return utf8::encode(*chars.value);
    });
  }

  AxAnswer<std::uint64_t> character_count(const FocusedElement& element) override {
    return on_thread(timed_out<std::uint64_t>(), [this, element]() -> AxAnswer<std::uint64_t> {
      auto chars = read_text(element);
      if (!chars) return AxAnswer<std::uint64_t>::failed(chars.code);
      return utf8::utf16_offset(*chars.value, chars.value->size());
    });
  }

  AxAnswer<TextRange> selected_range(const FocusedElement& element) override {
    return on_thread(timed_out<TextRange>(), [this, element] { return read_selection(element); });
  }

  AxAnswer<std::string> string_for_range(const FocusedElement& element, TextRange range) override {
    return on_thread(timed_out<std::string>(), [this, element, range]() -> AxAnswer<std::string> {
      auto chars = read_text(element);
      if (!chars) return AxAnswer<std::string>::failed(chars.code);
      return utf8::utf16_slice(*chars.value, range.location, range.length);
    });
  }

  bool range_settable(const FocusedElement& element) override {
    return on_thread<bool>(false, [this, element] { return settable(element, kTextInterface); });
  }

  bool selected_text_settable(const FocusedElement& element) override {
    return on_thread<bool>(false, [this, element] { return settable(element, kEditableInterface); });
  }

  std::int32_t set_selected_range(const FocusedElement& element, TextRange range) override {
    return on_thread<std::int32_t>(kAxFailure, [this, element, range] { return select(element, range); });
  }

  std::int32_t set_selected_text(const FocusedElement& element, std::string_view replacement) override {
    return on_thread<std::int32_t>(
        kAxFailure, [this, element, text = std::string(replacement)] { return replace_selection(element, text); });
  }

  // Over XCB: the window may be gone between two requests, and an Xlib error would end the
  // process through the one error handler of the program.
  std::optional<ActiveWindow> active_window() override {
    std::lock_guard lock(x_mutex_);
    if (x_ == nullptr) {
      x_ = xcb_connect(nullptr, nullptr);
      if (xcb_connection_has_error(x_) != 0) {
        xcb_disconnect(x_);
        x_ = nullptr;
        return std::nullopt;
      }
      net_active_window_ = atom("_NET_ACTIVE_WINDOW");
      net_wm_pid_ = atom("_NET_WM_PID");
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    const auto active = property(root, net_active_window_, XCB_ATOM_WINDOW);
    if (active.size() != 4) return std::nullopt;
    xcb_window_t window = 0;
    std::memcpy(&window, active.data(), 4);
    if (window == XCB_NONE) return std::nullopt;
    ActiveWindow out;
    if (const auto pid = property(window, net_wm_pid_, XCB_ATOM_CARDINAL); pid.size() == 4) {
      std::uint32_t value = 0;
      std::memcpy(&value, pid.data(), 4);
      out.pid = value;
    }
    // WM_CLASS: the instance name, a NUL, the class name.
    const auto wm_class = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const std::string names(wm_class.begin(), wm_class.end());
    if (const auto nul = names.find('\0'); nul != std::string::npos) {
      out.wm_class = names.substr(nul + 1, names.find('\0', nul + 1) - nul - 1);
    }
    return out;
  }

 private:
  struct Focus {
    std::string sender;
    std::string path;
  };

  void run() {
    prctl(PR_SET_NAME, "a11y-focus", 0, 0, 0);
    g_main_context_push_thread_default(context_);
    connect();
    g_main_loop_run(loop_);
    if (a11y_ && subscription_ != 0) g_dbus_connection_signal_unsubscribe(a11y_.get(), subscription_);
    a11y_.reset();
    // Sources still queued hold callers' jobs; dropping them with the context frees them.
    g_main_context_pop_thread_default(context_);
  }

  // The accessibility bus: its address from the session bus, then a connection of our own
  // that listens to focus changes. Tried again on each question until it stands; a step that
  // fails because the bus or its registry is still starting is tried again a little later.
  bool connect() {
    if (a11y_) return true;
    if (session_address_.empty()) return false;
    const auto deadline = std::chrono::steady_clock::now() + kConnectBound;
    for (;;) {
      GError* error = nullptr;
      if (try_connect(deadline, &error)) return true;
      const bool again = still_starting(error) && std::chrono::steady_clock::now() + kConnectPause < deadline;
      g_clear_error(&error);
      if (!again) return false;
      std::this_thread::sleep_for(kConnectPause);
    }
  }

  // One attempt; `error` tells why it failed (unset when the session bus is not there).
  bool try_connect(std::chrono::steady_clock::time_point deadline, GError** error) {
    Connection session(open_bus(session_address_.c_str(), nullptr));
    if (!session) return false;
    const int timeout = call_timeout(deadline);
    GVariant* reply =
        g_dbus_connection_call_sync(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                    nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, timeout, nullptr, error);
    if (reply == nullptr) return false;
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    // The launcher may answer before its bus listens: no address yet, or a socket not there yet.
    Connection a11y(open_bus(*address != '\0' ? address : nullptr, error));
    g_variant_unref(reply);
    if (!a11y) return false;

    subscription_ = g_dbus_connection_signal_subscribe(a11y.get(), nullptr, "org.a11y.atspi.Event.Object",
                                                       "StateChanged", nullptr, "focused", G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &AtspiAccessibility::on_state_changed, this, nullptr);
    // Applications send their events only once a listener has asked the registry for them.
    GVariant* registered = g_dbus_connection_call_sync(
        a11y.get(), ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_REGISTRY, "org.a11y.atspi.Registry", "RegisterEvent",
        g_variant_new("(s)", kFocusEvent), nullptr, G_DBUS_CALL_FLAGS_NONE, timeout, nullptr, error);
    if (registered == nullptr) {
      g_dbus_connection_signal_unsubscribe(a11y.get(), subscription_);
      subscription_ = 0;
      return false;
    }
    g_variant_unref(registered);
    a11y_ = std::move(a11y);
    return true;
  }

  // A slow start may take a call its longest allowance, but never past the attempts' bound.
  static int call_timeout(std::chrono::steady_clock::time_point deadline) {
    const std::chrono::milliseconds left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const std::chrono::milliseconds shortest{kCallTimeoutMs / 4};
    const std::chrono::milliseconds longest{kCallTimeoutMs * 3};
    return static_cast<int>(std::clamp(left, shortest, longest).count());
  }

  static GDBusConnection* open_bus(const gchar* address, GError** error) {
    if (address == nullptr) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no address yet");
      return nullptr;
    }
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
    if (bus != nullptr) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
  }

  static void on_state_changed(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                               GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(siiva{sv})")) || sender == nullptr) return;
    const gchar* kind = nullptr;
    gint32 gained = 0;
    g_variant_get_child(parameters, 0, "&s", &kind);
    g_variant_get_child(parameters, 1, "i", &gained);
    if (gained == 1) static_cast<AtspiAccessibility*>(data)->focus_ = Focus{sender, path};
  }

  bool ping_registry() {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(a11y_.get(), ATSPI_DBUS_NAME_REGISTRY, ATSPI_DBUS_PATH_REGISTRY,
                                                  "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  // Whether the element is in the state; nothing when its states cannot be read.
  std::optional<bool> has_state(const Focus& focus, unsigned state) {
    GVariant* states = call_element(focus, "org.a11y.atspi.Accessible", "GetState", nullptr, G_VARIANT_TYPE("(au)"));
    if (states == nullptr) return std::nullopt;
    GVariant* words = g_variant_get_child_value(states, 0);
    gsize count = 0;
    const auto* bits = static_cast<const guint32*>(g_variant_get_fixed_array(words, &count, sizeof(guint32)));
    const bool in_state = count > state / 32 && (bits[state / 32] & (1u << (state % 32))) != 0;
    g_variant_unref(words);
    g_variant_unref(states);
    return in_state;
  }

  Result<FocusedElement> current_focus() {
    if (!connect()) return Error{"pas de bus d’accessibilité"};
    if (!focus_) return Error{"aucun élément n’a pris le focus"};
    const Focus focus = *focus_;
    const auto focused = has_state(focus, ATSPI_STATE_FOCUSED);
    if (!focused) return Error{"état illisible"};
    if (!*focused) return Error{"l’élément a perdu le focus"};

    GVariant* role = call_element(focus, "org.a11y.atspi.Accessible", "GetRole", nullptr, G_VARIANT_TYPE("(u)"));
    if (role == nullptr) return Error{"rôle illisible"};
    guint32 role_value = 0;
    g_variant_get(role, "(u)", &role_value);
    g_variant_unref(role);

    const auto pid = pid_of(focus.sender);
    if (!pid) return Error{"processus inconnu"};
    return FocusedElement{role_of(role_value), static_cast<std::int64_t>(*pid), focus.sender + " " + focus.path};
  }

  std::optional<guint32> pid_of(const std::string& sender) {
    GError* error = nullptr;
    GVariant* pid = g_dbus_connection_call_sync(a11y_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", sender.c_str()), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    if (pid == nullptr) return std::nullopt;
    guint32 value = 0;
    g_variant_get(pid, "(u)", &value);
    g_variant_unref(pid);
    return value;
  }

  std::vector<Focus> children_of(const Focus& node) {
    std::vector<Focus> out;
    GVariant* reply =
        call_element(node, "org.a11y.atspi.Accessible", "GetChildren", nullptr, G_VARIANT_TYPE("(a(so))"));
    if (reply == nullptr) return out;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(so))", &iter);
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", &name, &path)) out.push_back(Focus{name, path});
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return out;
  }

  // The focused element of the application `pid`, searched through what it shows; a bounded walk.
  Result<FocusedElement> search_focus(std::int64_t pid) {
    if (!connect()) return Error{"pas de bus d’accessibilité"};
    constexpr std::size_t kMostVisited = 2000;
    std::size_t visited = 0;
    for (const Focus& app : children_of(Focus{ATSPI_DBUS_NAME_REGISTRY, "/org/a11y/atspi/accessible/root"})) {
      if (pid_of(app.sender) != pid) continue;
      std::vector<Focus> pending = children_of(app);
      while (!pending.empty() && visited++ < kMostVisited) {
        const Focus node = pending.back();
        pending.pop_back();
        if (has_state(node, ATSPI_STATE_FOCUSED).value_or(false)) {
          focus_ = node;
          return current_focus();
        }
        if (!has_state(node, ATSPI_STATE_SHOWING).value_or(false)) continue;
        auto below = children_of(node);
        pending.insert(pending.end(), below.rbegin(), below.rend());
      }
    }
    return Error{"aucun élément n’a pris le focus"};
  }

  // ---- Fields: text, selection and writes, in characters on the wire, UTF-16 units for callers ----

  static constexpr const char* kTextInterface = "org.a11y.atspi.Text";
  static constexpr const char* kEditableInterface = "org.a11y.atspi.EditableText";

  template <class T>
  static AxAnswer<T> timed_out() {
    return AxAnswer<T>::failed(kAxFailure);
  }

  static std::optional<Focus> focus_of(const FocusedElement& element) {
    const auto space = element.id.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 == element.id.size()) return std::nullopt;
    return Focus{element.id.substr(0, space), element.id.substr(space + 1)};
  }

  // One call to the element; nothing when it failed or answered another type.
  GVariant* call_element(const Focus& focus, const char* interface, const char* method, GVariant* parameters,
                         const GVariantType* reply_type) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(a11y_.get(), focus.sender.c_str(), focus.path.c_str(), interface, method,
                                    parameters, reply_type, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    g_clear_error(&error);
    return reply;
  }

  // 0 when the element offers the interface, else the code to answer with.
  std::int32_t has_interface(const Focus& focus, const char* interface) {
    GVariant* reply =
        call_element(focus, "org.a11y.atspi.Accessible", "GetInterfaces", nullptr, G_VARIANT_TYPE("(as)"));
    if (reply == nullptr) return kAxFailure;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    bool found = false;
    const gchar* name = nullptr;
    while (g_variant_iter_loop(names, "&s", &name)) found = found || std::strcmp(name, interface) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found ? 0 : kAxAttributeUnsupported;
  }

  // The element with the Text interface, or the code.
  std::variant<Focus, std::int32_t> text_element(const FocusedElement& element, bool reading) {
    if (reading && element.role == Role::password_text) return kAxAttributeUnsupported;
    if (!connect()) return kAxFailure;
    const auto focus = focus_of(element);
    if (!focus) return kAxAttributeUnsupported;
    if (const std::int32_t code = has_interface(*focus, kTextInterface); code != 0) return code;
    return *focus;
  }

  AxAnswer<utf8::Chars> read_text(const FocusedElement& element) {
    auto found = text_element(element, true);
    if (const auto* code = std::get_if<std::int32_t>(&found)) return AxAnswer<utf8::Chars>::failed(*code);
    GVariant* reply = call_element(std::get<Focus>(found), kTextInterface, "GetText", g_variant_new("(ii)", 0, -1),
                                   G_VARIANT_TYPE("(s)"));
    if (reply == nullptr) return AxAnswer<utf8::Chars>::failed(kAxFailure);
    gsize size = 0;
    GVariant* string = g_variant_get_child_value(reply, 0);
    const gchar* bytes = g_variant_get_string(string, &size);
    utf8::Chars chars = utf8::decode(std::string_view(bytes, size));
    g_variant_unref(string);
    g_variant_unref(reply);
    return chars;
  }

  std::optional<gint32> int_reply(const Focus& focus, const char* interface, const char* method, GVariant* parameters) {
    GVariant* reply = call_element(focus, interface, method, parameters, G_VARIANT_TYPE("(i)"));
    if (reply == nullptr) return std::nullopt;
    gint32 value = 0;
    g_variant_get(reply, "(i)", &value);
    g_variant_unref(reply);
    return value;
  }

  // The program's answer to a call that says yes or no: 0, kAxCannotComplete or kAxFailure.
  std::int32_t bool_call(const Focus& focus, const char* interface, const char* method, GVariant* parameters) {
    GVariant* reply = call_element(focus, interface, method, parameters, G_VARIANT_TYPE("(b)"));
    if (reply == nullptr) return kAxFailure;
    gboolean done = FALSE;
    g_variant_get(reply, "(b)", &done);
    g_variant_unref(reply);
    return done ? 0 : kAxCannotComplete;
  }

  std::optional<gint32> caret_offset(const Focus& focus) {
    GVariant* reply = call_element(focus, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", kTextInterface, "CaretOffset"), G_VARIANT_TYPE("(v)"));
    if (reply == nullptr) return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    std::optional<gint32> out;
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_INT32)) out = g_variant_get_int32(boxed);
    g_variant_unref(boxed);
    g_variant_unref(reply);
    return out;
  }

  // The first selection in characters, else the caret.
  std::optional<std::pair<gint32, gint32>> selection_chars(const Focus& focus) {
    const auto count = int_reply(focus, kTextInterface, "GetNSelections", nullptr);
    if (count && *count > 0) {
      GVariant* reply =
          call_element(focus, kTextInterface, "GetSelection", g_variant_new("(i)", 0), G_VARIANT_TYPE("(ii)"));
      if (reply != nullptr) {
        gint32 start = 0, end = 0;
        g_variant_get(reply, "(ii)", &start, &end);
        g_variant_unref(reply);
        if (start >= 0 && end >= start) return std::pair{start, end};
      }
    }
    const auto caret = caret_offset(focus);
    if (!caret || *caret < 0) return std::nullopt;
    return std::pair{*caret, *caret};
  }

  AxAnswer<TextRange> read_selection(const FocusedElement& element) {
    auto found = text_element(element, false);
    if (const auto* code = std::get_if<std::int32_t>(&found)) return AxAnswer<TextRange>::failed(*code);
    const auto selection = selection_chars(std::get<Focus>(found));
    if (!selection) return AxAnswer<TextRange>::failed(kAxFailure);
    const auto [start, end] = *selection;
    // A password field's text is never read: its caret stays in characters.
    if (element.role == Role::password_text) {
      return TextRange{static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end - start)};
    }
    auto chars = read_text(element);
    if (!chars) return AxAnswer<TextRange>::failed(chars.code);
    const std::uint64_t location = utf8::utf16_offset(*chars.value, static_cast<std::size_t>(start));
    return TextRange{location, utf8::utf16_offset(*chars.value, static_cast<std::size_t>(end)) - location};
  }

  bool settable(const FocusedElement& element, const char* interface) {
    if (element.role == Role::password_text || !connect()) return false;
    const auto focus = focus_of(element);
    if (!focus || has_interface(*focus, interface) != 0) return false;
    if (std::strcmp(interface, kTextInterface) != 0 && has_interface(*focus, kTextInterface) != 0) return false;
    return has_state(*focus, ATSPI_STATE_EDITABLE).value_or(false);
  }

  // UTF-16 bounds to characters; a bound inside a pair takes the whole character.
  static std::pair<gint32, gint32> to_chars(const utf8::Chars& text, TextRange range) {
    const std::uint64_t end = range.length > UINT64_MAX - range.location ? UINT64_MAX : range.location + range.length;
    const auto first = utf8::char_at_utf16(text, range.location);
    const auto last = utf8::char_at_utf16(text, end);
    const auto clamp = [](std::size_t n) {
      return static_cast<gint32>(std::min<std::size_t>(n, static_cast<std::size_t>(INT32_MAX)));
    };
    return {clamp(first.index), clamp(last.index + (last.inside ? 1 : 0))};
  }

  std::int32_t select(const FocusedElement& element, TextRange range) {
    if (element.role == Role::password_text) return kAxAttributeUnsupported;
    auto chars = read_text(element);
    if (!chars) return chars.code;
    const Focus focus = *focus_of(element);
    const auto [start, end] = to_chars(*chars.value, range);
    if (start == end) return bool_call(focus, kTextInterface, "SetCaretOffset", g_variant_new("(i)", start));
    const auto count = int_reply(focus, kTextInterface, "GetNSelections", nullptr);
    if (!count) return kAxFailure;
    if (*count > 0) return bool_call(focus, kTextInterface, "SetSelection", g_variant_new("(iii)", 0, start, end));
    return bool_call(focus, kTextInterface, "AddSelection", g_variant_new("(ii)", start, end));
  }

  std::int32_t replace_selection(const FocusedElement& element, const std::string& replacement) {
    if (element.role == Role::password_text) return kAxAttributeUnsupported;
    if (!connect()) return kAxFailure;
    const auto focus = focus_of(element);
    if (!focus) return kAxAttributeUnsupported;
    if (const std::int32_t code = has_interface(*focus, kEditableInterface); code != 0) return code;
    const auto selection = selection_chars(*focus);
    if (!selection) return kAxFailure;
    const auto [start, end] = *selection;
    if (end > start) {
      if (const std::int32_t code =
              bool_call(*focus, kEditableInterface, "DeleteText", g_variant_new("(ii)", start, end));
          code != 0) {
        return code;
      }
    }
    if (replacement.empty()) return 0;
    const auto length = static_cast<gint32>(std::min<std::size_t>(replacement.size(), INT32_MAX));
    return bool_call(*focus, kEditableInterface, "InsertText",
                     g_variant_new("(isi)", start, replacement.c_str(), length));
  }

  std::optional<std::string> title_of(const FocusedElement& element) {
    if (!connect()) return std::nullopt;
    const auto focus = focus_of(element);
    if (!focus) return std::nullopt;
    GVariant* app =
        call_element(*focus, "org.a11y.atspi.Accessible", "GetApplication", nullptr, G_VARIANT_TYPE("((so))"));
    if (app == nullptr) return std::nullopt;
    const gchar* sender = nullptr;
    const gchar* path = nullptr;
    g_variant_get(app, "((&s&o))", &sender, &path);
    // The application's reference may leave the bus name empty: it is the element's own.
    const Focus application{*sender != '\0' ? sender : focus->sender, path};
    g_variant_unref(app);
    GVariant* reply = call_element(application, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"), G_VARIANT_TYPE("(v)"));
    if (reply == nullptr) return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    std::optional<std::string> out;
    if (g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING)) {
      std::string name = g_variant_get_string(boxed, nullptr);
      if (name.find_first_not_of(" \t\r\n") != std::string::npos) out = std::move(name);
    }
    g_variant_unref(boxed);
    g_variant_unref(reply);
    return out;
  }

  // Runs `body` on the tracker thread and waits for it; a thread that does not answer in time
  // gives `fallback` (the job stays alive until it has run or the context is dropped).
  template <class T, class F>
  T on_thread(T fallback, F body) {
    struct Job {
      F body;
      std::promise<T> done;
    };
    auto job = std::make_shared<Job>(Job{std::move(body), {}});
    auto answer = job->done.get_future();
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto& held = *static_cast<std::shared_ptr<Job>*>(data);
          held->done.set_value(held->body());
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Job>(job), [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
    if (answer.wait_for(kCallBound) != std::future_status::ready) return fallback;
    return answer.get();
  }

  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  }

  // The property's bytes; empty when the window or the property is missing or of another type.
  std::vector<std::uint8_t> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x_, xcb_get_property(x_, 0, window, name, type, 0, 1024), nullptr);
    std::vector<std::uint8_t> bytes;
    if (reply != nullptr && reply->type == type) {
      const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
      bytes.assign(data, data + xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return bytes;
  }

  std::string session_address_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  // Tracker thread only.
  Connection a11y_;
  guint subscription_ = 0;
  std::optional<Focus> focus_;

  std::mutex x_mutex_;
  xcb_connection_t* x_ = nullptr;
  xcb_atom_t net_active_window_ = XCB_ATOM_NONE;
  xcb_atom_t net_wm_pid_ = XCB_ATOM_NONE;
};

}  // namespace

std::unique_ptr<Accessibility> make_atspi_accessibility() { return std::make_unique<AtspiAccessibility>(); }

bool still_starting(const GError* error) {
  if (error == nullptr) return false;
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
      case G_DBUS_ERROR_UNKNOWN_METHOD:
      case G_DBUS_ERROR_UNKNOWN_INTERFACE: return true;
      default: return false;
    }
  }
  // Only the accessibility bus's socket may be missing for a while; the session bus's
  // absence ends the attempt before any error is set.
  // A call that timed out has started the activation; the next one finds the name owned.
  return error->domain == G_IO_ERROR &&
         (error->code == G_IO_ERROR_NOT_FOUND || error->code == G_IO_ERROR_CONNECTION_REFUSED ||
          error->code == G_IO_ERROR_TIMED_OUT);
}

}  // namespace vantrel_orvane_lib::platform::linux_impl
