#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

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

  static std::string page_address(std::string_view url);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);

  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GdkWMFunction disabled_functions_ = GdkWMFunction(0);
  std::function<bool(Window&)> on_close_request_;
};

}  // namespace vantrel_orvane_lib::shell
