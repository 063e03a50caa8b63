/*
 * Starts the application and wires its parts together, from the process's descriptors and signals
 * to the main loop. run registers plugins, managed states, exit steps and window handlers on a
 * builder, builds the context on its own thread, then hands both to Application::build. The order
 * matters: the plugin makers refer to a context that is filled later, and the edit state needs the
 * delivery state registered before it. At run time the tray handlers, the close handler and the
 * exit steps work through the application handle and look up states by type. The desktop
 * facilities and the context are static, because closures and pointers refer to them until the
 * process ends.
 */
#include "startup/lib.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "core/log.hpp"
#include "deep_text/deep_text.hpp"
#include "deep_text/selection_copy.hpp"
#include "delivery/delivery.hpp"
#include "floating_windows/floating_windows.hpp"
#include "hub_auth/hub_auth.hpp"
#include "identity.hpp"
#include "native_audio/native_audio.hpp"
#include "native_audio/texts.hpp"
#include "platform/http_client.hpp"
#include "platform/linux/desktop.hpp"
#include "shell/application.hpp"
#include "shell/plugins/app_module.hpp"
#include "shell/plugins/autostart_plugin.hpp"
#include "shell/plugins/event.hpp"
#include "shell/plugins/global_shortcut.hpp"
#include "shell/plugins/process_plugin.hpp"
#include "shell/plugins/resources.hpp"
#include "shell/plugins/shell_plugin.hpp"
#include "shell/plugins/store.hpp"
#include "shell/plugins/updater_plugin.hpp"
#include "shell/plugins/window_module.hpp"
#include "shell/texts.hpp"
#include "speechmike/speechmike.hpp"
#include "startup/app_context.hpp"
#include "startup/commands.hpp"
#include "system_audio/capture.hpp"
#include "system_audio/ducking.hpp"
#include "updater/updater.hpp"

namespace vantrel_orvane_lib {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib";

}  // namespace

// Starts at 1 to pass over the program name. The match is exact, so "--automation=1" does not
// count, and other arguments are ignored without an error. hid stays empty, which makes run take
// the system's backend.
StartOptions parse_start_options(int argc, char** argv) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  return options;
}

void prepare_process() {
  // open returns the lowest free descriptor, so going upwards normally fills the gap itself. With
  // 0 and 2 closed, the first open gives 0 and the second gives 2. Without this, a file or socket
  // opened later could take one of these numbers and receive text meant for standard output or
  // error.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      const int opened = open("/dev/null", O_RDWR);
      // Needed when a lower gap could not be filled: the new descriptor then lands elsewhere, is
      // copied to fd, and the spare is closed. When opened equals fd, closing it would reopen the
      // gap.
      if (opened != -1 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
  // Writing to a pipe or socket whose reader has gone now fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  prctl(PR_SET_NAME, "main", 0, 0, 0);
  shell::prepare_engine_environment();
}

// The first field of an item is the id that on_tray_menu_event compares, so the two change
// together. "show" is also the click item set in setup_app. "sep" is disabled and has no branch in
// the handler.
std::vector<platform::TrayMenuItem> tray_menu() {
  return {
      {"show", std::string(texts::kShow), true},
      {"toggle_rec", std::string(texts::kToggleRecording), true},
      {"sep", std::string(texts::kSeparator), false},
      {"quit", std::string(texts::kQuit), true},
  };
}

// The steps run in order and the first failure returns its text, so a listener that does not start
// leaves no tray icon behind. Taking the handle, the tray backend and the keep callback separately
// lets this run without a whole shell::Application.
std::optional<std::string> setup_app(shell::AppHandle& app, platform::TrayBackend& trays,
                                     const platform::RgbaImage& default_window_icon,
                                     const std::function<void(std::unique_ptr<platform::TrayIcon>)>& keep) {
  auto* speechmike_state = app.states().get<speechmike::SpeechMikeState>();
  if (!speechmike_state) return std::string("SpeechMikeState n'est pas enregistré");
  if (auto error = speechmike::start_speechmike_listener(app, *speechmike_state)) return error;

  platform::TrayIconSpec spec;
  spec.icon = default_window_icon;
  spec.tooltip = texts::kTrayTooltip;
  spec.menu = tray_menu();
  spec.click_item_id = "show";
  platform::TrayHandlers handlers;
  // Both handlers hold app by reference, so the handle has to outlive the icon given to keep.
  handlers.on_menu_item = [&app](std::string_view id) { on_tray_menu_event(app, id); };
  handlers.on_click = [&app](const platform::TrayClick& click) { on_tray_icon_event(app, click); };
  // Only a TrayError becomes an error text here; another exception type passes on to the caller.
  try {
    keep(trays.create(spec, std::move(handlers)));
  } catch (const platform::TrayError& error) {
    return std::string(error.what());
  }
  all_desktops::pin_floating_windows(app);

  log::info(kTarget, texts::kStarted);
  return std::nullopt;
}

// Supplies the parts from the built application, which takes ownership of the icon through keep.
std::optional<std::string> setup_app(shell::Application& app) {
  return setup_app(app.handle(), app.trays(), app.context().default_window_icon,
                   [&app](std::unique_ptr<platform::TrayIcon> icon) { app.keep(std::move(icon)); });
}

// Shared by the menu's "show" item and the left click, so both bring the window back in the same
// way.
static void show_main(shell::AppHandle& app) {
  // Either step may fail on its own; neither stops the other.
  app.show_window("main");
  app.focus_window("main");
}

// An id without a branch, "sep" included, does nothing.
void on_tray_menu_event(shell::AppHandle& app, std::string_view item_id) {
  if (item_id == "show") {
    show_main(app);
  } else if (item_id == "toggle_rec") {
    // Only the main page drives the dictation; a failed emit (no main window) is ignored.
    app.emit_to("main", "tray-toggle-recording", "null");
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

// A click can report both a press and a release. Acting on the release alone shows the window once
// per click.
void on_tray_icon_event(shell::AppHandle& app, const platform::TrayClick& click) {
  if (click.button == platform::TrayButton::Left && click.state == platform::TrayButtonState::Up) show_main(app);
}

// Other event kinds return untouched. The window hidden is the one the event names, whichever it
// is, and since it is not destroyed show_main can bring the main one back.
void hide_on_close(shell::AppHandle& app, std::string_view label, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  event.prevent_close();
  app.hide_window(label);
}

// The four time limits add up to 3.5 s, and the update step added in run brings them to 4.5 s.
// Each step that needs a state looks it up when it runs and does nothing if it was not registered.
// A step that misses its deadline is logged at most; it does not stop the exit.
void register_exit_steps(shell::ExitSteps& steps, std::shared_ptr<platform::Clipboard> clipboard) {
  // First, so that the sound server sees the microphone stream closed as soon as possible.
  steps.add("capture audio", std::chrono::seconds(1),
            [](shell::AppHandle& app, shell::ExitSteps::Clock::time_point deadline) {
              auto* audio = app.states().get<native_audio::NativeAudioState>();
              if (audio && !native_audio::stop_capture_before_exit(*audio, deadline))
                log::warn(kTarget, texts::kCaptureNotStopped);
            });
  // The output lowered for a dictation comes back even when the application quits during it.
  steps.add("son du système", std::chrono::seconds(1),
            [](shell::AppHandle& app, shell::ExitSteps::Clock::time_point deadline) {
              auto* sound = app.states().get<system::SystemAudioState>();
              if (sound && !system::restore_before_exit(*sound, deadline))
                log::warn(kTarget, texts::kSystemAudioNotRestored);
            });
  // A login still waiting for its browser gives its port back.
  steps.add("connexion Hub", std::chrono::milliseconds(500),
            [](shell::AppHandle& app, shell::ExitSteps::Clock::time_point deadline) {
              // The result is dropped on purpose: unlike its neighbours, this step logs no
              // warning.
              if (auto* hub = app.states().get<hub_auth::HubAuthState>()) (void)hub->stop_all(deadline);
            });
  // The closure shares ownership of the clipboard, which therefore still exists when the step
  // runs.
  steps.add("presse-papiers", std::chrono::seconds(1),
            [clipboard = std::move(clipboard)](shell::AppHandle&, shell::ExitSteps::Clock::time_point deadline) {
              // The clipboard call takes a duration, not a point in time. If 250 ms of the second
              // are already gone, it gets about 750 ms.
              const auto left =
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - shell::ExitSteps::Clock::now());
              auto handed = clipboard->hand_over_to_manager(left);
              if (!handed) log::warn(kTarget, texts::kClipboardNotHandedOver, {{"cause", handed.error().text}});
            });
}

// DeliveryState has to be registered first; without it the result is false and nothing is added.
// The new state keeps a reference to delivery's facilities and a raw pointer to the state itself,
// so neither may be removed while edit jobs can still be posted.
bool manage_deep_text(shell::ManagedStates& states) {
  auto* delivery_state = states.get<delivery::DeliveryState>();
  if (delivery_state == nullptr) return false;
  // Delivery's worker: a paste and a copy never share the clipboard at the same time.
  return states.manage<deep_text::DeepTextState>(
      edit_desktop(delivery_state->facilities()),
      [delivery_state](std::function<void()> job) { delivery_state->post(std::move(job)); });
}

namespace {

// The desktop facilities behind the plugins. They live as long as the process.
struct Desktop {
  std::unique_ptr<platform::GlobalShortcuts> shortcuts = platform::make_global_shortcuts();
  std::unique_ptr<platform::UrlOpener> urls = platform::make_url_opener();
  // The identifier names the place of the stored data, so changing it would make the program look
  // for its stores somewhere else.
  std::unique_ptr<platform::KeyValueFiles> stores = platform::make_app_data_files(std::string(config::kIdentifier));
  std::unique_ptr<platform::Autostart> autostart =
      platform::make_autostart(std::string(config::kIdentifier), std::string(config::kProductName));
  std::unique_ptr<platform::Relauncher> relauncher = platform::make_relauncher();
  // One table shared by the store plugin, the updater plugin and the resources module, so that
  // what the first two put in it can be reached through the third.
  std::shared_ptr<plugins::Resources> resources = std::make_shared<plugins::Resources>();
  // Made with the updater plugin, once the configuration is known; stopped by an exit step.
  std::shared_ptr<plugins::UpdaterJobs> updater_jobs;
};

// The configured endpoint and key; a program started for automation takes those of
// ORVANE_UPDATER_TEST instead, and then accepts plain HTTP to 127.0.0.1.
std::shared_ptr<plugins::UpdaterJobs> make_updater_jobs(const AppContext& context, bool automation) {
  // Reads back the JSON written by Configuration::plugin_settings. Its endpoints array has exactly
  // one element, so index 0 exists.
  const Json configured = context.config.plugin_settings()["updater"];
  updater::Settings settings{.endpoint = configured["endpoints"][0].get<std::string>(),
                             .public_key = configured["pubkey"].get<std::string>(),
                             .running_version = std::string(context.config.version),
                             .max_archive_mib = context.config.updater.max_archive_mib};
  try {
    settings.executable = platform::linux_impl::current_executable();
  } catch (const std::exception&) {
    // No path: the updater then refuses to install, as from a build tree.
  }
  std::optional<std::string_view> warning;
  // getenv gives null when the variable is unset, and that pointer is passed on as it is. The
  // start flag goes along with it, so the choice between configured and test values is made in one
  // place.
  settings = updater::settings_for_start(std::move(settings), std::getenv("ORVANE_UPDATER_TEST"), automation, warning);
  if (warning) log::warn(kTarget, *warning);
  return std::make_shared<plugins::UpdaterJobs>(
      std::make_shared<updater::Updater>(std::move(settings), platform::make_http_client()));
}

void register_plugins(shell::Builder& builder, Desktop& desktop, const std::optional<AppContext>& context,
                      bool automation) {
  using shell::AppHandle;
  using Made = std::unique_ptr<shell::Plugin>;
  // The makers run later, while the application is built, and hold desktop and context by
  // reference; both are static in run. automation is copied explicitly because it is a parameter
  // of this function and would be gone by then.
  builder
      .plugin([&](AppHandle& app) -> Made {
        return std::make_unique<plugins::GlobalShortcutPlugin>(*desktop.shortcuts, &app);
      })
      .plugin([&](AppHandle&) -> Made { return std::make_unique<plugins::ShellPlugin>(*desktop.urls); })
      .plugin([&](AppHandle&) -> Made {
        return std::make_unique<plugins::StorePlugin>(*desktop.stores, desktop.resources);
      })
      .plugin([&](AppHandle&) -> Made { return std::make_unique<plugins::AutostartPlugin>(*desktop.autostart); })
      .plugin([&, automation](AppHandle&) -> Made {
        // The context is still empty at registration and must be filled before this maker runs.
        // The jobs are also kept in desktop, where the exit step added in run finds them.
        desktop.updater_jobs = make_updater_jobs(*context, automation);
        return std::make_unique<plugins::UpdaterPlugin>(desktop.updater_jobs, desktop.resources);
      })
      .plugin([&](AppHandle&) -> Made { return std::make_unique<plugins::ProcessPlugin>(*desktop.relauncher); })
      // The shell's own modules.
      .plugin([](AppHandle&) -> Made { return std::make_unique<plugins::EventModule>(); })
      .plugin([&](AppHandle&) -> Made { return std::make_unique<plugins::ResourcesModule>(desktop.resources); })
      .plugin([](AppHandle&) -> Made { return std::make_unique<plugins::WindowModule>(); })
      .plugin([](AppHandle&) -> Made { return std::make_unique<plugins::AppModule>(); });
}

// The teleconsultation's second source: the computer's sound, recorded on a thread of its own
// while the capture runs, each block offered to the emitter without waiting.
native_audio::SystemAudioStarter system_audio_starter(std::shared_ptr<platform::SystemSound> sound) {
  // The returned function can serve several captures. It keeps its own share of the sound source,
  // and each thread it starts gets another, so the source lives as long as a recording uses it.
  return [sound = std::move(sound)](native_audio::SystemAudioStart start) -> Result<std::thread> {
    // Behind a shared pointer the sender can be held by a copyable closure, even if the sender
    // itself can only be moved. The result of try_send is ignored, so a block that is not accepted
    // is not offered again.
    auto sender = std::make_shared<native_audio::LoopbackChannel::Sender>(std::move(start.sender));
    system_audio::CaptureHooks hooks{
        [sender](std::vector<float> samples, std::uint32_t rate) {
          (void)sender->try_send(native_audio::SystemAudioBlock{std::move(samples), rate});
        },
        start.running,
        [report = std::move(start.report_unavailable)](const platform::SystemSoundError& error) {
          report(native_audio::texts::system_sound_unavailable(error));
        }};
    return native_audio::spawn_named_thread("system-audio-sck", [sound, hooks = std::move(hooks)]() mutable {
      system_audio::run_system_audio_capture(*sound, std::move(hooks));
    });
  };
}

}  // namespace

// The three states are registered in order, and the first refusal stops the rest. Those registered
// before it stay, so false does not mean that nothing changed. computer_sound is copied here
// because it is needed again below, where it is moved.
bool manage_sound_states(shell::ManagedStates& states, SoundFacilities facilities) {
  if (!states.manage<native_audio::NativeAudioState>(
          std::move(facilities.microphone),
          native_audio::CaptureOptions{.system_audio = system_audio_starter(facilities.computer_sound)}))
    return false;
  // The flag outlives whichever of the two states goes first.
  auto recorded = states.get<native_audio::NativeAudioState>()->computer_sound;
  // && runs left to right, so the ducking state is added only after the permission state was
  // accepted. Its callback reads the flag shared with the native capture each time it is asked,
  // and so follows captures that start or stop later.
  return states.manage<system_audio::SystemSoundState>(std::move(facilities.computer_sound)) &&
         states.manage<system::SystemAudioState>(std::move(facilities.output),
                                                 [recorded = std::move(recorded)] { return recorded->load(); });
}

// Accessibility, sleep, clipboard and keys are taken over as members, while the remaining
// callbacks refer to facilities itself. That object must therefore outlive the result; in
// manage_deep_text it belongs to the managed DeliveryState.
deep_text::Desktop edit_desktop(delivery::Facilities& facilities) {
  deep_text::Desktop desktop;
  desktop.accessibility = facilities.accessibility;
  desktop.focused_element = [&facilities] { return delivery::focused_element(facilities); };
  desktop.paste = [&facilities](std::string_view text, bool terminal) {
    return delivery::paste_via_clipboard(facilities, text, deep_text::kPastedEditSettle, terminal);
  };
  desktop.sleep = facilities.timing.sleep;
  desktop.clipboard = facilities.clipboard;
  desktop.keys = facilities.keys;
  desktop.trusted = [&facilities] { return delivery::trusted(facilities); };
  desktop.focus_in_terminal = [&facilities] { return delivery::focus_in_terminal(facilities); };
  desktop.release_held_modifiers = [&facilities] { delivery::release_held_modifiers(facilities); };
  return desktop;
}

void run(const StartOptions& options) {
  // Comes first because the later steps may log, for instance the updater's warning.
  if (!log::install_from_environment()) shell::fail_start(texts::kLoggerFailure);
  // The name the desktop shows beside our notifications; the default is the program's file name.
  g_set_application_name(std::string(config::kProductName).c_str());

  // The plugins' facilities and the context live as long as the process.
  static std::optional<Desktop> desktop;
  // Constructing the facilities inside the try turns an exception from one of them into a start-up
  // failure with its cause.
  try {
    desktop.emplace();
  } catch (const std::exception& error) {
    shell::fail_start(std::string(shell::texts::kStartFailure) + ": " + error.what());
  }
  // Filled before the application object is built, when the plugins are made.
  static std::optional<AppContext> context;
  shell::Builder builder;
  register_plugins(builder, *desktop, context, options.automation);
  speechmike::ListenerEnv speechmike_env;
  // A given factory wins over the system's backend, which is then not created at all.
  speechmike_env.hid = options.hid ? options.hid() : platform::make_hid_backend();
  builder.states().manage<speechmike::SpeechMikeState>(std::move(speechmike_env));
  manage_sound_states(builder.states(), SoundFacilities{.output = platform::make_output_volume(),
                                                        .microphone = platform::system_audio_input(),
                                                        .computer_sound = platform::system_sound()});
  builder.states().manage<floating_windows::FloatingWindowsState>(platform::make_work_area());
  builder.states().manage<delivery::DeliveryState>(
      delivery::Facilities{platform::system_clipboard(), platform::make_keys(), platform::make_accessibility(), {}});
  // Has to follow the DeliveryState registration above, since it looks that state up and would
  // otherwise add nothing.
  manage_deep_text(builder.states());
  builder.states().manage<hub_auth::HubAuthState>();
  register_exit_steps(builder.exit_steps(), platform::system_clipboard());
  // A download in flight is cancelled and staging emptied.
  builder.exit_steps().add("mise à jour", std::chrono::seconds(1),
                           [](shell::AppHandle&, shell::ExitSteps::Clock::time_point deadline) {
                             // Empty until the updater plugin's maker has run, so an exit before
                             // that has nothing to stop.
                             if (desktop->updater_jobs) (void)desktop->updater_jobs->stop(deadline);
                           });
  // A text returned by setup_app stops the start-up. The lambdas in this chain capture nothing and
  // reach states through the handle they are given.
  builder.setup([](shell::Application& app) { return setup_app(app); })
      .on_window_event(hide_on_close)
      .on_page_reloaded([](shell::AppHandle& app, const std::string& label) {
        // The label is passed along so that the capture code can tell which page was reloaded.
        // When the pages are lost, the handler below stops the capture without a label.
        if (auto* audio = app.states().get<native_audio::NativeAudioState>()) {
          native_audio::stop_capture_of_reloaded_page(*audio, label);
        }
      })
      .on_pages_lost([](shell::AppHandle& app) {
        if (auto* audio = app.states().get<native_audio::NativeAudioState>()) {
          native_audio::stop_capture_for_lost_pages(*audio);
        }
      })
      .invoke_handler([](dispatch::CommandCall& call) { return invoke_handler(std::move(call)); })
      .automation(options.automation);

  auto built = build_app_context_on_context_thread(assets::embedded_assets());
  // fail_start ends the process, so the value read on the next line is present.
  if (!built) shell::fail_start(built.error().text);
  context.emplace(std::move(built).value());
  // The closure holds its own share of the authority, so the check does not depend on the context
  // object.
  builder.access_check([permissions = context->permissions](std::string_view name, std::string_view label) {
    return permissions->check(name, plugins::CallOrigin{label, label, true});
  });

  // The windows span and the assets pointer refer to data owned elsewhere. The static context
  // keeps the asset table at a fixed address, which a local one would not do for long enough.
  shell::ShellContext shell_context;
  shell_context.windows = context->config.windows;
  shell_context.data_directory_name = std::string(context->config.identifier);
  shell_context.default_window_icon = context->default_window_icon;
  shell_context.assets = &context->assets;
  // Reads the directory name before shell_context is moved into build.
  builder.tray_backend(platform::make_tray_backend(shell_context.data_directory_name));

  std::unique_ptr<shell::Application> app;
  // The plugin makers run inside this call, so an exception from one of them also ends as a
  // start-up failure with its text.
  try {
    app = shell::Application::build(std::move(builder), std::move(shell_context));
  } catch (const std::exception& error) {
    shell::fail_start(std::string(shell::texts::kStartFailure) + ": " + error.what());
  }
  app->run();
}

}  // namespace vantrel_orvane_lib
