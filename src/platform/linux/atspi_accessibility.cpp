#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <sys/prctl.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/accessibility.hpp"

namespace vantrel_orvane_lib::platform {

namespace {

using namespace std::chrono_literals;

// libatspi waits this long for an answer of another program (ms); its default is 25 s.
constexpr int kAtspiTimeoutMs = 800;
constexpr int kAtspiStartupMs = 2000;
// How long a caller waits for the tracker thread at most.
constexpr auto kCallBound = 3s;

Role role_of(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_TERMINAL:
      return Role::terminal;
    case ATSPI_ROLE_PASSWORD_TEXT:
      return Role::password_text;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_EDITBAR:
      return Role::text;
    default:
      return Role::other;
  }
}

// Every libatspi call runs on one thread with its own main context: libatspi is not
// thread-safe, and on the application's main loop a query about one of our own fields would
// wait for an answer that loop itself has to give.
class AtspiAccessibility final : public Accessibility {
 public:
  AtspiAccessibility() {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, &started] { run(started); });
    ready.wait();
  }

  ~AtspiAccessibility() override {
    g_main_context_invoke(
        context_, [](gpointer loop) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    std::lock_guard lock(x_mutex_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  bool registry_answers() override {
    return on_thread<bool>(false, [this] { return ping_registry(); });
  }

  Result<FocusedElement> focused_element() override {
    auto element = on_thread<Result<FocusedElement>>(Error{"le suivi du focus ne répond pas"},
                                                     [this] { return current_focus(); });
    if (!element.ok()) return element;
    const auto window = active_window();
    if (!window || window->pid == 0 || window->pid != element.value().pid) {
      return Error{"le focus connu n’est pas dans la fenêtre active"};
    }
    return element;
  }

  std::optional<ActiveWindow> active_window() override {
    std::lock_guard lock(x_mutex_);
    if (!x_tried_) {
      x_tried_ = true;
      display_ = XOpenDisplay(nullptr);
    }
    if (display_ == nullptr) return std::nullopt;
    const Window root = DefaultRootWindow(display_);
    const auto active = window_property(root, XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW);
    if (!active || *active == 0) return std::nullopt;
    ActiveWindow out;
    const auto window = static_cast<Window>(*active);
    if (const auto pid = window_property(window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL)) {
      out.pid = static_cast<std::int64_t>(*pid);
    }
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) != 0) {
      if (hint.res_class != nullptr) out.wm_class = hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    return out;
  }

 private:
  void run(std::promise<void>& started) {
    prctl(PR_SET_NAME, "atspi-focus", 0, 0, 0);
    g_main_context_push_thread_default(context_);
    atspi_set_main_context(context_);
    atspi_set_timeout(kAtspiTimeoutMs, kAtspiStartupMs);
    ready_ = atspi_init() != 2;
    AtspiEventListener* listener = nullptr;
    if (ready_) {
      listener = atspi_event_listener_new(&AtspiAccessibility::on_focus, this, nullptr);
      GError* error = nullptr;
      if (!atspi_event_listener_register(listener, "object:state-changed:focused", &error)) g_clear_error(&error);
    }
    started.set_value();
    g_main_loop_run(loop_);
    if (listener != nullptr) {
      atspi_event_listener_deregister(listener, "object:state-changed:focused", nullptr);
      g_object_unref(listener);
    }
    if (focused_ != nullptr) g_object_unref(focused_);
    g_main_context_pop_thread_default(context_);
  }

  static void on_focus(AtspiEvent* event, void* data) {
    auto* self = static_cast<AtspiAccessibility*>(data);
    if (event->detail1 == 1 && event->source != nullptr) {
      if (self->focused_ != nullptr) g_object_unref(self->focused_);
      self->focused_ = static_cast<AtspiAccessible*>(g_object_ref(event->source));
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }

  bool ping_registry() {
    if (!ready_) return false;
    DBusConnection* bus = atspi_get_a11y_bus();
    if (bus == nullptr) return false;
    DBusMessage* call = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                     "org.freedesktop.DBus.Peer", "Ping");
    if (call == nullptr) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kAtspiTimeoutMs, &error);
    dbus_message_unref(call);
    const bool answered = reply != nullptr;
    if (reply != nullptr) dbus_message_unref(reply);
    dbus_error_free(&error);
    return answered;
  }

  Result<FocusedElement> current_focus() {
    if (!ready_) return Error{"pas de bus d’accessibilité"};
    if (focused_ == nullptr) return Error{"aucun élément n’a pris le focus"};
    AtspiStateSet* states = atspi_accessible_get_state_set(focused_);
    const bool focused = states != nullptr && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    if (states != nullptr) g_object_unref(states);
    if (!focused) return Error{"l’élément a perdu le focus"};
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(focused_, &error);
    if (error != nullptr) {
      g_clear_error(&error);
      return Error{"rôle illisible"};
    }
    const guint pid = atspi_accessible_get_process_id(focused_, &error);
    if (error != nullptr) {
      g_clear_error(&error);
      return Error{"processus inconnu"};
    }
    return FocusedElement{role_of(role), static_cast<std::int64_t>(pid)};
  }

  // Runs `body` on the tracker thread and waits for it; a thread that does not answer in time
  // gives `fallback` (the body still runs later, on state that outlives the wait).
  template <class T, class F>
  T on_thread(T fallback, F body) {
    struct Job {
      F body;
      std::promise<T> done;
    };
    auto job = std::make_shared<Job>(Job{std::move(body), {}});
    auto answer = job->done.get_future();
    auto* held = new std::shared_ptr<Job>(job);
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto& j = *static_cast<std::shared_ptr<Job>*>(data);
          j->done.set_value(j->body());
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
    if (answer.wait_for(kCallBound) != std::future_status::ready) return fallback;
    return answer.get();
  }

  std::optional<unsigned long> window_property(Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 1, False, type, &actual, &format, &count, &after, &data) !=
            Success ||
        data == nullptr) {
      return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (actual == type && format == 32 && count == 1) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
  }

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  // Tracker thread only.
  bool ready_ = false;
  AtspiAccessible* focused_ = nullptr;

  std::mutex x_mutex_;
  Display* display_ = nullptr;
  bool x_tried_ = false;
};

}  // namespace

std::unique_ptr<Accessibility> make_accessibility() { return std::make_unique<AtspiAccessibility>(); }

}  // namespace vantrel_orvane_lib::platform
