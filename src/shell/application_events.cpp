// Events to the pages, and tasks handed to the main loop from any thread.
#include <atomic>

#include "shell/application.hpp"
#include "shell/bridge.hpp"
#include "shell/glib_ptr.hpp"

namespace vantrel_orvane_lib::shell {

namespace {

// A default-constructed id matches no running thread, so until set_main_loop_thread has been
// called, run_on_main_loop queues every task.
std::atomic<std::thread::id> g_main_thread{};

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// GLib calls this when it drops the idle source, after run_task has returned G_SOURCE_REMOVE, so
// the task runs once and is then freed.
void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// The length is passed explicitly, so an embedded NUL counts as invalid too and becomes U+FFFD.
// That lets deliver_arguments use c_str() without cutting the text short.
std::string valid_utf8(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  GChars fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return fixed.get();
}

constexpr const char* kDeliverScript = "window.__ORVANE__ && window.__ORVANE__.__deliver(e, p);";

}  // namespace

void set_main_loop_thread(std::thread::id id) { g_main_thread.store(id); }

// On the main thread the task has finished when this returns, and it overtakes tasks still queued;
// from other threads it waits its turn in the loop.
void run_on_main_loop(std::function<void()> task) {
  if (std::this_thread::get_id() == g_main_thread.load()) {
    task();
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), delete_task);
}

void Application::deliver(std::optional<std::string> target, std::string event, std::string payload) {
  event = valid_utf8(std::move(event));
  payload = valid_utf8(std::move(payload));
  const GVariantPtr args = deliver_arguments(event, payload);
  for (const auto& window : windows_) {
    if (target && window->label() != *target) continue;
    // Events are for our own pages only.
    if (!is_own_page(window->uri())) continue;
    webkit_web_view_call_async_javascript_function(window->web_view(), kDeliverScript, -1, args.get(), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace vantrel_orvane_lib::shell
