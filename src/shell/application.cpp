#include "shell/application.hpp"
#include "shell/web_permissions.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "core/log.hpp"
#include "identity.hpp"
#include "shell/glib_ptr.hpp"
#include "shell/texts.hpp"

namespace vantrel_orvane_lib::shell {

// The running application as native modules see it.
class Application::Handle : public AppHandle {
 public:
  explicit Handle(Application& app) : app_(app) {}

  void emit(std::string_view event, std::string payload_json) override {
    run_on_main_loop([this, event = std::string(event), payload = std::move(payload_json)]() mutable {
      app_.deliver(std::nullopt, std::move(event), std::move(payload));
    });
  }

  void emit_latest(std::string_view event, std::string payload_json) override {
    {
      std::lock_guard lock(latest_mutex_);
      auto [waiting, fresh] = latest_.try_emplace(std::string(event));
      waiting->second = std::move(payload_json);
      if (!fresh) return;  // the delivery already queued takes this payload
    }
    run_on_main_loop([this, event = std::string(event)]() mutable {
      std::string payload;
      {
        std::lock_guard lock(latest_mutex_);
        const auto waiting = latest_.find(event);
        payload = std::move(waiting->second);
        latest_.erase(waiting);
      }
      app_.deliver(std::nullopt, std::move(event), std::move(payload));
    });
  }

  bool emit_to(std::string_view label, std::string_view event, std::string payload_json) override {
    if (!app_.has_window_label(label)) return false;
    run_on_main_loop(
        [this, label = std::string(label), event = std::string(event), payload = std::move(payload_json)]() mutable {
          app_.deliver(std::move(label), std::move(event), std::move(payload));
        });
    return true;
  }

  void run_on_main(std::function<void()> task) override { run_on_main_loop(std::move(task)); }
  bool on_main_thread() const override { return std::this_thread::get_id() == app_.main_thread_; }
  void exit(int status) override { app_.exit(status); }
  ManagedStates& states() override { return *app_.states_; }

  bool has_window(std::string_view label) const override { return app_.window(label) != nullptr; }

  bool show_window(std::string_view label) override {
    Window* window = app_.window(label);
    if (window) window->show();
    return window != nullptr;
  }

  bool hide_window(std::string_view label) override {
    Window* window = app_.window(label);
    if (window) window->hide();
    return window != nullptr;
  }

  bool focus_window(std::string_view label) override {
    Window* window = app_.window(label);
    if (window) window->focus();
    return window != nullptr;
  }

  bool set_window_hint(std::string_view label, WindowHint hint) override {
    Window* window = app_.window(label);
    if (window) window->set_hint(hint);
    return window != nullptr;
  }

  bool set_taskbar_entry(std::string_view label, bool shown) override {
    Window* window = app_.window(label);
    if (window) window->set_taskbar_entry(shown);
    return window != nullptr;
  }

 private:
  Application& app_;
  // Payloads of `emit_latest` whose delivery is queued on the main loop, by event.
  std::mutex latest_mutex_;
  std::map<std::string, std::string> latest_;
};

Builder::Builder() : states_(std::make_unique<ManagedStates>()) {}

Builder& Builder::plugin(PluginFactory make) {
  plugins_.push_back(std::move(make));
  return *this;
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  // std::function needs a copyable callable: the plugin waits in a shared slot.
  auto slot = std::make_shared<std::unique_ptr<Plugin>>(std::move(plugin));
  return this->plugin([slot](AppHandle&) { return std::move(*slot); });
}

Builder& Builder::setup(SetupRoutine routine) {
  setup_ = std::move(routine);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_events_ = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

Builder& Builder::access_check(AccessCheck check) {
  access_ = std::move(check);
  return *this;
}

Builder& Builder::tray_backend(std::unique_ptr<platform::TrayBackend> backend) {
  trays_ = std::move(backend);
  return *this;
}

Builder& Builder::on_page_reloaded(PageReloadedHandler handler) {
  page_reloaded_ = std::move(handler);
  return *this;
}

Builder& Builder::on_pages_lost(PagesLostHandler handler) {
  pages_lost_ = std::move(handler);
  return *this;
}

Builder& Builder::automation(bool allowed) {
  automation_ = allowed;
  return *this;
}

std::unique_ptr<Application> Application::build(Builder builder, ShellContext context) {
  if (!context.assets) throw BuildError(std::string(texts::kNoAssets));
  if (!gtk_init_check(nullptr, nullptr)) throw BuildError(std::string(texts::kNoDisplay));
  return std::unique_ptr<Application>(new Application(std::move(builder), std::move(context)));
}

namespace {

// Past this footprint the web process gives memory back every poll: its engine caches, and the
// pages the allocator keeps free after the drawing threads' work (a dictation's overlay, a
// page's drawing), which otherwise stay with the process and grow it with every dictation. By
// default the engine only does so near gigabytes. The strict level (the engine's harsher
// release, all compiled code dropped) stays near the limit; the process is never killed for it.
constexpr guint kWebMemoryLimitMiB = 1024;
constexpr double kWebMemoryReleaseAbove = 0.0625;  // 64 MiB
constexpr double kWebMemoryStrictAbove = 0.9;
constexpr double kWebMemoryPollSeconds = 30;

WebKitWebContext* new_web_context(WebKitWebsiteDataManager* data) {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, kWebMemoryLimitMiB);
  webkit_memory_pressure_settings_set_conservative_threshold(memory, kWebMemoryReleaseAbove);
  webkit_memory_pressure_settings_set_strict_threshold(memory, kWebMemoryStrictAbove);
  webkit_memory_pressure_settings_set_poll_interval(memory, kWebMemoryPollSeconds);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  return context;
}

}  // namespace

Application::Application(Builder builder, ShellContext context)
    : context_(std::move(context)),
      states_(std::move(builder.states_)),
      exit_steps_(std::move(builder.exit_steps_)),
      setup_(std::move(builder.setup_)),
      window_events_(std::move(builder.window_events_)),
      trays_(std::move(builder.trays_)),
      pages_lost_(std::move(builder.pages_lost_)),
      page_reloaded_(std::move(builder.page_reloaded_)),
      automation_(builder.automation_),
      handle_(std::make_unique<Handle>(*this)),
      main_thread_(std::this_thread::get_id()) {
  set_main_loop_thread(main_thread_);
  for (auto& make : builder.plugins_) plugins_.push_back(make(*handle_));
  router_ = std::make_unique<IpcRouter>(*handle_, std::move(builder.invoke_), std::move(builder.access_), plugins_);

  // One data store for the three windows, so web storage and IndexedDB are shared and survive
  // restarts.
  const std::string name = context_.data_directory_name;
  GChars data_dir(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  GChars cache_dir(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.get(),
                                                                   "base-cache-directory", cache_dir.get(), nullptr);
  web_context_ = new_web_context(data);
  g_object_unref(data);
  // Every asset is in memory already: the engine's own caches would only hold copies.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(web_context_, "orvane", on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orvane");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvane");
  grant_own_notifications(web_context_);

  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  for (auto& plugin : plugins_) plugin->setup(*this);
}

Application::~Application() {
  windows_.clear();
  if (web_context_) g_object_unref(web_context_);
}

AppHandle& Application::handle() { return *handle_; }

platform::TrayBackend& Application::trays() {
  if (!trays_) throw platform::TrayError(std::string(texts::kNoTray));
  return *trays_;
}

void Application::keep(std::unique_ptr<platform::TrayIcon> icon) { kept_icons_.push_back(std::move(icon)); }

void Application::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

WebKitWebView* Application::on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
  // The driver's browsing context is the main window, which exists from the loop's start.
  auto* app = static_cast<Application*>(self);
  Window* main = app->window("main");
  if (!main && !app->windows_.empty()) main = app->windows_.front().get();
  return main ? main->web_view() : nullptr;
}

void prepare_engine_environment() {
  // Our pages are light enough to paint without the engine's GPU painting workers. Each worker
  // holds a GL context and drawing caches of its own that no memory release empties: on a
  // software GL, about 170 MiB of the web process after a half-day of use.
  g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", FALSE);
  // The C library raises its threshold for mapping a large block apart each time such a block is
  // freed; the engine's drawing buffers then come from its arenas, where what they leave between
  // smaller blocks is never returned, even by the memory release (about 20 MiB of the web process
  // after a half-day). A fixed threshold keeps blocks of 1 MiB and more apart, returned when freed.
  g_setenv("MALLOC_MMAP_THRESHOLD_", "1048576", FALSE);
  // Our pages run short handlers, which the script engine's first compiler serves as well as its
  // optimising ones; what those keep (their code, profiles and working memory) was about 14 MiB of
  // the web process at rest and 20 to 25 MiB after a half-day. Without any compiler the dictation's
  // stop came later, so the first one stays, but only for code that runs a hundred times more than
  // the engine waits for by default: the code of what ran a few times, at start or on a page
  // visited once, was another 6 MiB at rest and 13 MiB after a half-day.
  g_setenv("JSC_useDFGJIT", "0", FALSE);
  g_setenv("JSC_thresholdForJITAfterWarmUp", "50000", FALSE);
  g_setenv("JSC_thresholdForJITSoon", "50000", FALSE);
}

void fail_start(std::string_view report) {
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(report.size()), report.data());
  std::fflush(stderr);
  std::_Exit(101);
}

void Application::start() {
  try {
    create_windows();
  } catch (const std::exception& error) {
    fail_start(std::string(texts::kStartFailure) + ": " + error.what());
  }
  if (setup_) {
    std::optional<std::string> error;
    try {
      error = setup_(*this);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error) fail_start(std::string(texts::kStartFailure) + ": " + *error);
  }
}

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// From here on a stop signal ends the process at once: the exit path is already under way.
void stop_signals_end_at_once() {
  for (int signal : kStopSignals) std::signal(signal, SIG_DFL);
}

}  // namespace

void Application::run() {
  // A stop signal (a session ending, Ctrl+C, a closed terminal) takes the tray's "Quitter" path,
  // so the exit steps run (an output lowered for a dictation comes back).
  for (int signal : kStopSignals) {
    g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          stop_signals_end_at_once();
          log::info("orvane_shell::app", texts::kStopSignal);
          static_cast<Application*>(self)->exit(0);
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) {
        static_cast<Application*>(self)->start();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  stop_signals_end_at_once();
  exit_steps_.run(*handle_);
  std::fflush(nullptr);
  std::_Exit(exit_status_);
}

void Application::exit(int status) {
  run_on_main_loop([this, status] {
    exit_status_ = status;
    gtk_main_quit();
  });
}

}  // namespace vantrel_orvane_lib::shell
