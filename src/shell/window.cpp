#include "shell/window.hpp"

#include "identity.hpp"
#include "shell/web_permissions.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vantrel_orvane_lib::shell {

namespace {

constexpr std::string_view kOrigin = "orvane://localhost/";

// What "background throttling disabled" means for the engine: a hidden or covered page keeps
// its timers, animations and process priority.
constexpr const char* kThrottlingFeatures[] = {
    "HiddenPageDOMTimerThrottling",     "HiddenPageDOMTimerThrottlingAutoIncreases", "DOMTimersThrottling",
    "HiddenPageCSSAnimationSuspension", "PageVisibilityBasedProcessSuppression",
};

void disable_throttling(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view id = webkit_feature_get_identifier(feature);
    for (const char* name : kThrottlingFeatures) {
      if (id == name) webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

// Nearest whole pixel, halves away from zero (window positions may be negative).
int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

}  // namespace

std::string Window::page_address(std::string_view url) {
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  return std::string(kOrigin) + std::string(url);
}

Window::Window(const config::WindowDefinition& def, Options options)
    : label_(def.label),
      address_(def.url),
      transparent_(def.transparent),
      fixed_size_(def.resizable ? std::nullopt : std::optional(std::pair(pixels(def.width), pixels(def.height)))),
      content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(options.content))),
      on_close_request_(std::move(options.on_close_request)),
      on_web_process_ended_(std::move(options.on_web_process_ended)),
      on_page_reloaded_(std::move(options.on_page_reloaded)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!window_) throw std::runtime_error("fenêtre « " + label_ + " » : création impossible");
  g_object_ref_sink(window_);

  // A window whose page draws its own title still needs a name in the window manager's title
  // bar, window lists and pagers; the page shows none of it.
  gtk_window_set_title(window_, std::string(def.title.empty() ? config::kProductName : def.title).c_str());
  // The role names the window for window managers and for tests (WM_WINDOW_ROLE).
  gtk_window_set_role(window_, label_.c_str());
  gtk_window_set_default_size(window_, pixels(def.width), pixels(def.height));

  GdkGeometry geometry{};
  int hints = 0;
  if (def.min_width || def.min_height) {
    geometry.min_width = pixels(def.min_width.value_or(0));
    geometry.min_height = pixels(def.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (def.max_width || def.max_height) {
    geometry.max_width = def.max_width ? pixels(*def.max_width) : G_MAXSHORT;
    geometry.max_height = def.max_height ? pixels(*def.max_height) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window_, nullptr, &geometry, GdkWindowHints(hints));

  if (def.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (def.x && def.y) gtk_window_move(window_, pixels(*def.x), pixels(*def.y));
  gtk_window_set_resizable(window_, def.resizable);
  gtk_window_set_deletable(window_, def.closable);
  gtk_window_set_decorated(window_, def.decorations);
  gtk_window_set_focus_on_map(window_, def.focus);
  gtk_window_set_accept_focus(window_, def.focusable);
  gtk_window_set_keep_above(window_, def.always_on_top);
  all_workspaces_ = def.visible_on_all_workspaces;
  maximizable_ = def.maximizable;
  if (all_workspaces_) gtk_window_stick(window_);
  gtk_window_set_skip_taskbar_hint(window_, def.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, def.skip_taskbar);

  int disabled = 0;
  if (!def.maximizable) disabled |= GDK_FUNC_MAXIMIZE;
  if (!def.minimizable) disabled |= GDK_FUNC_MINIMIZE;
  if (!def.closable) disabled |= GDK_FUNC_CLOSE;
  if (!def.resizable) disabled |= GDK_FUNC_RESIZE;
  disabled_functions_ = GdkWMFunction(disabled);

  if (def.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (def.background_throttling == config::BackgroundThrottling::disabled) disable_throttling(settings);

  attach_view(options.context, options.related, settings, options.automation ? TRUE : FALSE);
  g_object_unref(settings);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);

  webkit_web_view_load_uri(view_, page_address(address_).c_str());
  if (def.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (def.focus) gtk_window_present(window_);
  } else {
    gtk_widget_realize(GTK_WIDGET(window_));
  }
}

void Window::attach_view(WebKitWebContext* context, WebKitWebView* related, WebKitSettings* settings,
                         gboolean automation) {
  // A related view runs in its relative's web process: one process for every window.
  view_ = WEBKIT_WEB_VIEW(
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content_,
                             "settings", settings, "is-controlled-by-automation", automation, nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content_, "settings",
                             settings, "is-controlled-by-automation", automation, nullptr));
  if (transparent_) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  if (fixed_size_) gtk_widget_set_size_request(GTK_WIDGET(view_), fixed_size_->first, fixed_size_->second);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(answer_permission_request), nullptr);
}

void Window::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (std::exchange(window->committed_once_, true) && window->on_page_reloaded_) window->on_page_reloaded_(*window);
}

void Window::renew_view(WebKitWebView* related) {
  const std::string address = uri();
  WebKitSettings* settings = WEBKIT_SETTINGS(g_object_ref(webkit_web_view_get_settings(view_)));
  const gboolean automation = webkit_web_view_is_controlled_by_automation(view_);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));  // its last reference
  attach_view(nullptr, related, settings, automation);
  g_object_unref(settings);
  webkit_web_view_load_uri(view_, address.empty() ? page_address(address_).c_str() : address.c_str());
}

void Window::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (window->on_web_process_ended_) window->on_web_process_ended_(*window, reason);
}

Window::~Window() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
  g_object_unref(content_);
}

void Window::on_realize(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (window->disabled_functions_ != 0) {
    // The functions allowed, listed one by one rather than as "all but these", which fewer
    // window managers read.
    constexpr int every = GDK_FUNC_RESIZE | GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_MAXIMIZE | GDK_FUNC_CLOSE;
    gdk_window_set_functions(gtk_widget_get_window(widget), GdkWMFunction(every & ~window->disabled_functions_));
  }
}

gboolean Window::on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) {
  // Some window managers (openbox) offer maximising whatever the window's functions say; a
  // window that is not maximisable takes its size back at once.
  const auto* window = static_cast<Window*>(self);
  if (!window->maximizable_ && (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) &&
      (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED))
    gtk_window_unmaximize(GTK_WINDOW(widget));
  return FALSE;
}

gboolean Window::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  // The window manager frames the window when it maps it, and copies the input shape onto its
  // frame only when told of a change: a shape set before, while withdrawn, leaves the frame
  // taking the clicks.
  auto* window = static_cast<Window*>(self);
  if (window->click_through_) window->apply_input_shape();
  return FALSE;
}

void Window::set_click_through(bool on) {
  click_through_ = on;
  apply_input_shape();
}

void Window::apply_input_shape() {
  if (click_through_) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), empty);
    cairo_region_destroy(empty);
  } else {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
  }
}

gboolean Window::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (window->on_close_request_ && window->on_close_request_(*window)) return TRUE;
  // Nobody kept it: a window of ours is never destroyed while the application runs, so
  // closing only hides it.
  window->hide();
  return TRUE;
}

std::string Window::uri() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

bool Window::visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

void Window::show() {
  // A hidden window is withdrawn, and the window manager forgets its desktop: asked again, it
  // comes back on every desktop rather than the current one only.
  if (all_workspaces_ && !visible()) gtk_window_stick(window_);
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
}

void Window::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void Window::focus() { gtk_window_present(window_); }

void Window::set_hint(WindowHint hint) {
  // Asked again, the window manager may rewrite the window's state all the same: a hint the
  // window has already is not asked for.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  switch (hint) {
    case WindowHint::AllWorkspaces:
      all_workspaces_ = true;
      if (!(state & GDK_WINDOW_STATE_STICKY)) gtk_window_stick(window_);
      break;
    case WindowHint::KeepAbove:
      if (!(state & GDK_WINDOW_STATE_ABOVE)) gtk_window_set_keep_above(window_, TRUE);
      break;
    case WindowHint::SkipTaskbar: set_taskbar_entry(false); break;
    case WindowHint::NoActivation:
      // WM_HINTS input False: a click leaves the focus where it was.
      gtk_window_set_accept_focus(window_, FALSE);
      gtk_window_set_focus_on_map(window_, FALSE);
      break;
  }
}

void Window::set_taskbar_entry(bool shown) {
  gtk_window_set_skip_taskbar_hint(window_, shown ? FALSE : TRUE);
  gtk_window_set_skip_pager_hint(window_, shown ? FALSE : TRUE);
}

}  // namespace vantrel_orvane_lib::shell
