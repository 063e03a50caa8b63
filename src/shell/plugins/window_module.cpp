/*
 * Carries out window commands from the pages on GTK windows, and tells the pages about focus and
 * frame changes. A command finds its window through target() at each call, by label or else the
 * calling window. setup() must come first: it stores the application and installs emission hooks
 * on GTK signals. A focus event is sent to its own window at once if the state changed; frame
 * signals only schedule an idle pass, which compares each window's frame with the last one sent.
 */
#include "shell/plugins/window_module.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "shell/application.hpp"
#include "shell/plugins/texts.hpp"
#include "shell/window.hpp"

namespace vantrel_orvane_lib::plugins {

namespace {

constexpr std::string_view kFocusEvent = "orvane://focus";
constexpr std::string_view kFrameEvent = "orvane://frame";
// What moves, resizes, shows or hides a toplevel (iconified counts as hidden).
constexpr const char* kFrameSignals[] = {"configure-event", "map-event", "unmap-event", "window-state-event"};

// A press in an element bearing the drag-region attribute moves the window; a double click
// there toggles its maximized state. Controls inside the region keep their own clicks.
constexpr std::string_view kDragRegionScript = R"JS((() => {
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !window.__ORVANE__ || !(event.target instanceof Element)) return;
    if (!event.target.closest("[data-orvane-drag-region]")) return;
    if (event.target.closest("button, a[href], input, textarea, select, [role=button], [data-orvane-no-drag]")) return;
    event.preventDefault();
    const command = event.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
    window.__ORVANE__.invoke("plugin:window|" + command, {}).catch((error) => {
      console.error("[orvane] " + command + " KO", error);
    });
  });
})();
)JS";

// At least 1, so that logical_pair can divide by it.
int scale_of(GtkWindow* w) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w))); }

// {"Logical": {..}} or {"Physical": {..}} with the two named numbers, in logical pixels.
std::pair<int, int> logical_pair(const Args& args, GtkWindow* w, const char* first, const char* second, bool positive) {
  const Json& value = args.object("value");
  const bool logical = value.contains("Logical");
  // `Logical` wins when both are there; with neither, or with something other than an object
  // inside, the call fails below.
  const Json* inner = logical ? &value["Logical"] : value.contains("Physical") ? &value["Physical"] : nullptr;
  // contains() first: reading a missing key of a const object is undefined (an assertion here).
  if (!inner || !inner->is_object() || !inner->contains(first) || !inner->contains(second) ||
      !(*inner)[first].is_number() || !(*inner)[second].is_number())
    args.fail("value", std::string("expected {\"Logical\" | \"Physical\": {\"") + first + "\", \"" + second + "\"}}");
  double a = inner->at(first).get<double>();
  double b = inner->at(second).get<double>();
  // Tested before the range check below, whose comparison NaN would slip through. Positions pass
  // `positive` as false and may be zero or negative.
  if (!std::isfinite(a) || !std::isfinite(b) || (positive && (a < 1 || b < 1)))
    args.fail("value", "invalid value: sizes must be at least 1 pixel");
  if (!logical) {
    // GTK counts in logical pixels: a Physical width of 1600 at scale 2 becomes 800. The limit
    // below applies to the result, so Physical 40000 at scale 2 passes as 20000, while Logical
    // 40000 is refused.
    a /= scale_of(w);
    b /= scale_of(w);
  }
  // X11 sizes and positions are 16-bit: anything beyond would wrap to another place or size.
  if (std::max(std::abs(a), std::abs(b)) > 32767) args.fail("value", "invalid value: beyond 32767 pixels");
  return {static_cast<int>(std::lround(a)), static_cast<int>(std::lround(b))};
}

bool flag(const Args& args) { return args.boolean("value"); }

// The hook runs for focus events of every widget, hence the filter for toplevels. It serves both
// focus signals, and `event->in` tells them apart; params holds the widget first, then the event.
gboolean on_focus(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
  if (GTK_IS_WINDOW(widget)) {
    const auto* event = static_cast<const GdkEventFocus*>(g_value_get_boxed(&params[1]));
    static_cast<WindowModule*>(data)->focus_changed(widget, event && event->in);
  }
  return TRUE;  // keep the hook
}

gboolean on_frame(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
  if (GTK_IS_WINDOW(g_value_get_object(&params[0]))) static_cast<WindowModule*>(data)->frame_changed();
  return TRUE;  // keep the hook
}

// The window's client area on the desktop in logical pixels (the page's CSS pixels), and
// whether it is on the screen.
Json frame_of(const shell::Window& w) {
  GtkWidget* widget = GTK_WIDGET(w.gtk_window());
  GdkWindow* gdk = gtk_widget_get_window(widget);
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  // Before the window is realized there is no GdkWindow, and the frame stays all zeros and not
  // visible.
  if (gdk) {
    gdk_window_get_origin(gdk, &x, &y);
    width = gdk_window_get_width(gdk);
    height = gdk_window_get_height(gdk);
    // Mapped alone is not enough: GTK can still count an iconified window as mapped, so the GDK
    // state is checked too.
    visible = gtk_widget_get_mapped(widget) &&
              !(gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED));
  }
  return Json{{"label", w.label()}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"visible", visible}};
}

}  // namespace

WindowModule::WindowModule() : CommandTable("window") {
  add("get_all_windows", [this](const Args&, dispatch::CommandCall&) -> Json {
    Json labels = Json::array();
    for (auto* w : app_->windows()) labels.push_back(w->label());
    return labels;
  });
  add("show", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    target(a, c).show();
    return nullptr;
  });
  add("hide", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    target(a, c).hide();
    return nullptr;
  });
  add("close", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    gtk_window_close(target(a, c).gtk_window());  // goes through the close handler: hidden
    return nullptr;
  });
  add("minimize", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    gtk_window_iconify(target(a, c).gtk_window());
    return nullptr;
  });
  add("set_focus", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    target(a, c).focus();
    return nullptr;
  });
  add("set_focusable", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    const bool focusable = flag(a);
    gtk_window_set_accept_focus(w, focusable);
    // Two separate hints: the one above covers focus in general, this one only whether the window
    // takes it on being shown.
    gtk_window_set_focus_on_map(w, focusable);
    return nullptr;
  });
  add("set_visible_on_all_workspaces", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    flag(a) ? gtk_window_stick(w) : gtk_window_unstick(w);
    return nullptr;
  });
  add("set_always_on_top", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    gtk_window_set_keep_above(target(a, c).gtk_window(), flag(a));
    return nullptr;
  });
  add("set_ignore_cursor_events", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    target(a, c).set_click_through(flag(a));
    return nullptr;
  });
  add("set_size", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    const auto [width, height] = logical_pair(a, w, "width", "height", true);
    // A window the user may not resize keeps its size through its size request.
    if (!gtk_window_get_resizable(w)) gtk_widget_set_size_request(GTK_WIDGET(w), width, height);
    gtk_window_resize(w, width, height);
    return nullptr;
  });
  add("set_position", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    // No minimum here: a place left of or above the desktop's origin has negative coordinates.
    const auto [x, y] = logical_pair(a, w, "x", "y", false);
    gtk_window_move(w, x, y);
    return nullptr;
  });
  add("inner_size", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    // Answers in physical pixels, the reverse of set_size's conversion: 800 logical at scale 2
    // gives 1600.
    return Json{{"width", width * scale_of(w)}, {"height", height * scale_of(w)}};
  });
  add("inner_position", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    int x = 0, y = 0;
    // The origin of the client area, without the title bar; it stays 0, 0 until the window has a
    // GdkWindow.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(gdk, &x, &y);
    return Json{{"x", x * scale_of(w)}, {"y", y * scale_of(w)}};
  });
  add("outer_position", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    int x = 0, y = 0;
    // Unlike inner_position, this takes the window manager's frame into account, as far as GTK
    // knows it.
    gtk_window_get_position(w, &x, &y);
    return Json{{"x", x * scale_of(w)}, {"y", y * scale_of(w)}};
  });
  add("scale_factor",
      [this](const Args& a, dispatch::CommandCall& c) -> Json { return scale_of(target(a, c).gtk_window()); });
  add("current_monitor", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w));
    // A window without a GdkWindow is on no monitor yet, so the primary one stands in; the answer
    // is null when there is none either.
    GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native) : nullptr;
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) return nullptr;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    const char* model = gdk_monitor_get_model(monitor);
    // The model can be null, and a null char pointer must not be turned into a JSON string.
    return Json{{"name", model ? Json(model) : Json(nullptr)},
                {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
                {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
                {"scaleFactor", scale}};
  });
  add("is_focused", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    // gboolean is an int, so without the cast the page would get 0 or 1 instead of a boolean.
    return static_cast<bool>(gtk_window_is_active(target(a, c).gtk_window()));
  });
  add("is_visible", [this](const Args& a, dispatch::CommandCall& c) -> Json { return target(a, c).visible(); });
  add("is_maximized", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    return static_cast<bool>(gtk_window_is_maximized(target(a, c).gtk_window()));
  });
  add("start_dragging", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w)));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return nullptr;
    int x = 0, y = 0;
    // The pointer is read now, in desktop coordinates, because the drag starts from there. The
    // press happened in the page and its GDK event is not at hand, hence GDK_CURRENT_TIME.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(w, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    return nullptr;
  });
  add("internal_toggle_maximize", [this](const Args& a, dispatch::CommandCall& c) -> Json {
    GtkWindow* w = target(a, c).gtk_window();
    // A double click on the drag region of a fixed-size window is ignored, not reported as an
    // error.
    if (!gtk_window_get_resizable(w)) return nullptr;
    gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
    return nullptr;
  });
  add_unsupported({"activity_name",
                   "available_monitors",
                   "cursor_position",
                   "is_always_on_top",
                   "is_closable",
                   "is_decorated",
                   "is_enabled",
                   "is_fullscreen",
                   "is_maximizable",
                   "is_minimizable",
                   "is_minimized",
                   "is_resizable",
                   "monitor_from_point",
                   "outer_size",
                   "primary_monitor",
                   "scene_identifier",
                   "set_max_size",
                   "set_min_size",
                   "theme",
                   "title"});
}

// The hooks and the idle source hold a bare pointer to this module, so each has to be removed
// before it goes. An id of 0 marks one that is not installed.
WindowModule::~WindowModule() {
  if (focus_in_hook_) g_signal_remove_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET), focus_in_hook_);
  if (focus_out_hook_)
    g_signal_remove_emission_hook(g_signal_lookup("focus-out-event", GTK_TYPE_WIDGET), focus_out_hook_);
  for (std::size_t i = 0; i < std::size(kFrameSignals); ++i) {
    if (frame_hooks_[i])
      g_signal_remove_emission_hook(g_signal_lookup(kFrameSignals[i], GTK_TYPE_WIDGET), frame_hooks_[i]);
  }
  if (frame_idle_) g_source_remove(frame_idle_);
}

// Call once: a second call would overwrite the hook ids, and the first hooks could no longer be
// removed.
void WindowModule::setup(shell::Application& app) {
  app_ = &app;
  // A hook on the signal itself follows every toplevel, whenever the shell creates it.
  focus_in_hook_ =
      g_signal_add_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET), 0, on_focus, this, nullptr);
  focus_out_hook_ =
      g_signal_add_emission_hook(g_signal_lookup("focus-out-event", GTK_TYPE_WIDGET), 0, on_focus, this, nullptr);
  for (std::size_t i = 0; i < std::size(kFrameSignals); ++i)
    frame_hooks_[i] =
        g_signal_add_emission_hook(g_signal_lookup(kFrameSignals[i], GTK_TYPE_WIDGET), 0, on_frame, this, nullptr);
}

std::string WindowModule::page_script() const { return std::string(kDragRegionScript); }

// Looks for the toplevel among the shell's own windows by address; another one, such as a dialog,
// matches none and sends nothing.
void WindowModule::focus_changed(void* gtk_window, bool focused) {
  if (!app_) return;
  for (auto* w : app_->windows()) {
    if (static_cast<void*>(w->gtk_window()) != gtk_window) continue;
    // A window seen for the first time is entered with the opposite state, so its first event
    // counts as a change: for true, false is entered, then true is stored and sent. A second true
    // in a row returns below.
    auto [it, inserted] = focused_.try_emplace(w->label(), !focused);
    if (!inserted && it->second == focused) return;
    it->second = focused;
    app_->handle().emit_to(w->label(), kFocusEvent, focused ? "true" : "false");
    return;
  }
}

void WindowModule::frame_changed() {
  // A drag or a resize is a burst of events: the frames are read and sent once it has been
  // handled, at idle priority.
  if (frame_idle_ || !app_) return;
  // A nonzero id means that a pass is already waiting, and later signals join it: twenty configure
  // events before the idle pass lead to one pass.
  frame_idle_ = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer self) {
        static_cast<WindowModule*>(self)->send_frames();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

// Goes over all windows, as the signals do not record which one changed; an unchanged frame is not
// sent again.
void WindowModule::send_frames() {
  // Cleared first, because the source ends with this pass: a signal raised while sending can
  // schedule a new one, and the destructor does not try to remove a finished source.
  frame_idle_ = 0;
  for (auto* w : app_->windows()) {
    std::string frame = frame_of(*w).dump();
    auto& sent = frames_[w->label()];
    if (sent == frame) continue;
    // Copied before the move below, which gives the text away.
    sent = frame;
    app_->handle().emit(kFrameEvent, std::move(frame));
  }
}

// An explicit label wins over the calling window, so a page can act on another window. The
// reference is meant for use within the command, as the application owns the window. Before
// setup() any label is unknown.
shell::Window& WindowModule::target(const Args& args, const dispatch::CommandCall& call) const {
  const std::string label = args.optional_string("label").value_or(call.window_label);
  shell::Window* w = app_ ? app_->window(label) : nullptr;
  if (!w) throw CommandError(texts::unknown_window(label));
  return *w;
}

}  // namespace vantrel_orvane_lib::plugins
