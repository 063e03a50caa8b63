// The windows: one content manager each, the page scripts, and their lookup by label.
#include <cstdlib>

#include "core/json.hpp"
#include "shell/application.hpp"
#include "shell/bridge.hpp"

namespace vantrel_orvane_lib::shell {

Window* Application::window(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

std::vector<Window*> Application::windows() const {
  std::vector<Window*> out;
  for (const auto& window : windows_) out.push_back(window.get());
  return out;
}

bool Application::has_window_label(std::string_view label) const {
  std::lock_guard lock(labels_mutex_);
  for (const auto& l : labels_) {
    if (l == label) return true;
  }
  return false;
}

void Application::create_windows() {
  std::string scripts(bridge_script());
  for (const auto& plugin : plugins_) {
    auto script = plugin->page_script();
    if (!script.empty()) scripts += "\n" + script;
  }
  // The service and its account portal, when the environment names others than the build's
  // (the local service on another port, a test service).
  Json env = Json::object();
  if (const char* api = std::getenv("ORVANE_API_BASE_URL"); api != nullptr && *api != '\0') env["apiBaseUrl"] = api;
  if (const char* hub = std::getenv("ORVANE_HUB_BASE_URL"); hub != nullptr && *hub != '\0') env["hubBaseUrl"] = hub;
  if (!env.empty()) scripts += "\nwindow.__ORVANE_ENV__ = " + to_json_text(env) + ";";
  for (const auto& definition : context_.windows) {
    if (!definition.create) continue;
    // A content manager of its own per window: a message tells its sender by the manager it
    // arrives on.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, std::string(kMessageHandlerName).c_str(), nullptr);

    Window::Options options;
    options.context = web_context_;
    options.content = content;
    options.automation = automation_;
    if (!windows_.empty()) options.related = windows_.front()->web_view();
    options.on_close_request = [this](Window& window) {
      WindowEvent event{WindowEvent::Kind::CloseRequested};
      if (window_events_) window_events_(handle(), window.label(), event);
      return event.close_prevented;
    };
    options.on_web_process_ended = [this](Window& window, WebKitWebProcessTerminationReason reason) {
      web_process_ended(window, reason);
    };
    options.on_page_reloaded = [this](Window& window) {
      if (page_reloaded_) page_reloaded_(handle(), window.label());
    };
    auto window = std::make_unique<Window>(definition, std::move(options));
    g_object_unref(content);  // the web view holds it
    g_object_set_data(G_OBJECT(window->gtk_window()), "orvane-app", this);
    g_signal_connect(content, ("script-message-with-reply-received::" + std::string(kMessageHandlerName)).c_str(),
                     G_CALLBACK(on_script_message), window.get());
    {
      std::lock_guard lock(labels_mutex_);
      labels_.push_back(window->label());
    }
    windows_.push_back(std::move(window));
  }
}

}  // namespace vantrel_orvane_lib::shell
