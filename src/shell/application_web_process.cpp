// The pages' web process ending (a crash, its memory limit): native work for the pages stops,
// then the pages reload once; a second end soon after leaves them on the engine's error view.
#include "core/log.hpp"
#include "shell/application.hpp"
#include "shell/texts.hpp"

namespace vantrel_orvane_lib::shell {

namespace {

constexpr std::string_view kTarget = "orvane_shell::web_process";

std::string_view reason_name(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded-memory-limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "terminated-by-api";
  }
  return "unknown";
}

}  // namespace

void Application::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                            gpointer data) {
  auto* window = static_cast<Window*>(data);
  auto* app = static_cast<Application*>(g_object_get_data(G_OBJECT(window->gtk_window()), "orvane-app"));
  if (app) app->web_process_ended(*window, reason);
}

void Application::web_process_ended(const Window& window, WebKitWebProcessTerminationReason reason) {
  const auto decision = web_process_.ended(window.label());
  if (decision == WebProcessWatch::Decision::SameEnd) return;
  if (pages_lost_) pages_lost_(handle());
  const log::Fields fields{{"reason", reason_name(reason)}, {"window", window.label()}};
  if (decision == WebProcessWatch::Decision::GiveUp) {
    log::error(kTarget, texts::kWebProcessEndedAgain, fields);
    return;
  }
  log::warn(kTarget, texts::kWebProcessEnded, fields);
  // After every page has reported the end: the first window's reload starts the new process,
  // which the related pages then join.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer self) {
        static_cast<Application*>(self)->reload_pages();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void Application::reload_pages() {
  for (const auto& window : windows_) webkit_web_view_reload(window->web_view());
}

}  // namespace vantrel_orvane_lib::shell
