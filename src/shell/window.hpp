#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/app_handle.hpp"
#include "windows.hpp"

namespace vantrel_orvane_lib::shell {

// One window of the configuration: a GTK toplevel filled by one web view. Main thread only.
class Window {
 public:
  struct Options {
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;  // this window's own: it tells the caller apart
    // The view whose web process this window's page shares; none for the first window.
    WebKitWebView* related = nullptr;
    bool automation = false;
    // Asked on every close request; true keeps the window (the close is refused).
    std::function<bool(Window&)> on_close_request;
    // The page's web process ended (crashed, over its memory limit).
    std::function<void(Window&, WebKitWebProcessTerminationReason)> on_web_process_ended;
    // The page was committed again after its first load (reload, navigation, renewed view).
    std::function<void(Window&)> on_page_reloaded;
  };

  // Builds the window from its definition and starts loading its page; shows it when the
  // definition says so. Hidden windows are realized all the same, so their page runs.
  Window(const config::WindowDefinition& definition, Options options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  WebKitUserContentManager* content() const { return content_; }

  // The page's current address ("" before the first load).
  std::string uri() const;
  bool visible() const;

  void show();
  void hide();
  // Raises the window and gives it the keyboard focus.
  void focus();
  // Takes effect on a hidden window when it is next shown.
  void set_hint(WindowHint hint);
  void set_taskbar_entry(bool shown);
  // Every click passes to the window below (an empty input shape), shown or hidden.
  void set_click_through(bool on);

  static std::string page_address(std::string_view url);

  // Replaces the web view by a new one related to `related` (so in its web process) that
  // loads the same address; same settings and content manager. For a page whose process ended:
  // a reload would start a process of its own.
  void renew_view(WebKitWebView* related);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer self);
  void apply_input_shape();
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  void attach_view(WebKitWebContext* context, WebKitWebView* related, WebKitSettings* settings, gboolean automation);

  std::string label_;
  std::string address_;  // the definition's
  bool transparent_ = false;
  std::optional<std::pair<int, int>> fixed_size_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;  // kept across a renewed view
  GdkWMFunction disabled_functions_ = GdkWMFunction(0);
  bool maximizable_ = true;
  bool all_workspaces_ = false;  // kept on every workspace, also after being hidden
  bool click_through_ = false;
  std::function<bool(Window&)> on_close_request_;
  std::function<void(Window&, WebKitWebProcessTerminationReason)> on_web_process_ended_;
  std::function<void(Window&)> on_page_reloaded_;
  bool committed_once_ = false;
};

}  // namespace vantrel_orvane_lib::shell
