#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app_handle.hpp"
#include "core/assets.hpp"
#include "core/managed_states.hpp"
#include "platform/tray.hpp"
#include "shell/exit_steps.hpp"
#include "shell/ipc.hpp"
#include "shell/plugin.hpp"
#include "shell/web_process_watch.hpp"
#include "shell/window.hpp"
#include "windows.hpp"

namespace vantrel_orvane_lib::shell {

class Application;

struct WindowEvent {
  enum class Kind { CloseRequested };
  Kind kind;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

// Receives every event of every window, on the main thread.
using WindowEventHandler = std::function<void(AppHandle& app, std::string_view label, WindowEvent& event)>;
// Runs once on the main thread when the loop has started and the windows exist; an error
// text stops the start-up.
using SetupRoutine = std::function<std::optional<std::string>(Application& app)>;

// What the shell takes of the application context.
struct ShellContext {
  std::span<const config::WindowDefinition> windows;
  std::string data_directory_name;  // under the XDG data and cache homes
  platform::RgbaImage default_window_icon;
  const assets::AssetTable* assets = nullptr;
};

// Runs on the main thread when the pages' web process has ended, before they are reloaded:
// native work that served a page (a capture) stops, since nothing would receive it.
using PagesLostHandler = std::function<void(AppHandle& app)>;
// A window's page was loaded again (reload, navigation) after its first load.
using PageReloadedHandler = std::function<void(AppHandle& app, const std::string& label)>;

// Makes a plugin when the application object is built, in registration order.
using PluginFactory = std::function<std::unique_ptr<Plugin>(AppHandle& app)>;

// Collects what `run` registers before the application object exists.
class Builder {
 public:
  Builder();
  Builder& plugin(PluginFactory make);
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  ManagedStates& states() { return *states_; }
  // Run after the main loop ends, before the process exits.
  ExitSteps& exit_steps() { return exit_steps_; }
  Builder& setup(SetupRoutine routine);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& access_check(AccessCheck check);
  Builder& tray_backend(std::unique_ptr<platform::TrayBackend> backend);
  Builder& on_pages_lost(PagesLostHandler handler);
  Builder& on_page_reloaded(PageReloadedHandler handler);
  // Lets a WebDriver session control the web views (tests only).
  Builder& automation(bool allowed);

 private:
  friend class Application;
  std::vector<PluginFactory> plugins_;
  std::unique_ptr<ManagedStates> states_;
  ExitSteps exit_steps_;
  SetupRoutine setup_;
  WindowEventHandler window_events_;
  InvokeHandler invoke_;
  AccessCheck access_;
  std::unique_ptr<platform::TrayBackend> trays_;
  PagesLostHandler pages_lost_;
  PageReloadedHandler page_reloaded_;
  bool automation_ = false;
};

struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The application object on GTK 3 and WebKitGTK: the windows, the web context with its
// scheme and data directory, the IPC bridge, the events and the tray icons it keeps.
class Application {
 public:
  // Connects to the display and builds the web context; throws BuildError (no display...).
  static std::unique_ptr<Application> build(Builder builder, ShellContext context);
  ~Application();

  AppHandle& handle();
  ManagedStates& states() { return *states_; }
  const ShellContext& context() const { return context_; }
  platform::TrayBackend& trays();
  // The shell keeps the icon until the process ends.
  void keep(std::unique_ptr<platform::TrayIcon> icon);
  WebKitWebContext* web_context() const { return web_context_; }

  // Main thread only. Nothing when there is no such window.
  Window* window(std::string_view label) const;
  std::vector<Window*> windows() const;

  // Starts the loop, which creates the windows and runs the setup routine (start); the
  // process ends from inside: once the loop has ended and the exit steps have run, with the
  // status given to exit(), or 101 after a start-up failure (reported on standard error).
  [[noreturn]] void run();

  // Creates the windows in order, then runs the setup routine; a failure of either ends the
  // process with 101 and its report. run() calls it once the loop runs; tests that iterate
  // the loop themselves call it directly.
  void start();

  // Ends the loop; the process exits with `status`. Any thread.
  void exit(int status);

 private:
  class Handle;
  Application(Builder builder, ShellContext context);

  void create_windows();
  void deliver(std::optional<std::string> target, std::string event, std::string payload);
  bool has_window_label(std::string_view label) const;

  void web_process_ended(const Window& window, WebKitWebProcessTerminationReason reason);
  void reload_pages();

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer window);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

  ShellContext context_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::unique_ptr<ManagedStates> states_;
  ExitSteps exit_steps_;
  SetupRoutine setup_;
  WindowEventHandler window_events_;
  std::unique_ptr<platform::TrayBackend> trays_;
  std::vector<std::unique_ptr<platform::TrayIcon>> kept_icons_;
  PagesLostHandler pages_lost_;
  PageReloadedHandler page_reloaded_;
  WebProcessWatch web_process_;
  bool automation_;
  std::unique_ptr<Handle> handle_;
  std::unique_ptr<IpcRouter> router_;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  mutable std::mutex labels_mutex_;
  std::vector<std::string> labels_;  // of the windows that exist; read from any thread
  std::thread::id main_thread_;
  int exit_status_ = 0;
};

// Settings the engine's processes read from the environment when they start. Call before any
// other thread runs: a value the user set is kept.
void prepare_engine_environment();

// Ends a start-up that cannot go on: the report on standard error, exit status 101.
[[noreturn]] void fail_start(std::string_view report);

// Runs `task` on the main loop: at once on the main thread, else queued. Any thread.
void run_on_main_loop(std::function<void()> task);

// Marks the calling thread as the one that runs the main loop (run_on_main_loop runs tasks
// of that thread at once).
void set_main_loop_thread(std::thread::id id);

}  // namespace vantrel_orvane_lib::shell
