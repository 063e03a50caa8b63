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
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded-memory-limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "terminated-by-api";
  }
  return "unknown";
}

}  // namespace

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
  // Once every page has reported the end.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer self) {
        static_cast<Application*>(self)->reload_pages();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void Application::reload_pages() {
  if (windows_.empty()) return;
  // A reload of a related page would start a process of its own: the first page reloads, and
  // the others get new views related to it.
  WebKitWebView* first = windows_.front()->web_view();
  webkit_web_view_reload(first);
  for (std::size_t i = 1; i < windows_.size(); ++i) windows_[i]->renew_view(first);
}

}  // namespace vantrel_orvane_lib::shell
