/*
 * Binds the command names used by the pages to functions, and answers calls through that binding.
 * invoke_handler gives the dispatcher a call together with table(), whose entries pair a name with
 * a function and with the sources of that function's parameters: the application handle, a managed
 * state, the window label, named arguments or a reply. Three small commands are written here,
 * while the others live in their own subsystems. States are looked up by type, so run in lib.cpp
 * registers them before the application starts.
 */
#include "startup/commands.hpp"

#include <vector>

#include "core/log.hpp"
#include "deep_text/deep_text.hpp"
#include "deep_text/selection_copy.hpp"
#include "delivery/delivery.hpp"
#include "floating_windows/floating_windows.hpp"
#include "hub_auth/hub_auth.hpp"
#include "identity.hpp"
#include "native_audio/native_audio.hpp"
#include "speechmike/speechmike.hpp"
#include "system_audio/capture.hpp"
#include "system_audio/ducking.hpp"

namespace vantrel_orvane_lib {

namespace commands {

// Both constants are string views, which are turned into strings so that + can join them. A name
// "Demo" with version "1.2" gives "Demo v1.2".
std::string get_app_info() { return std::string(config::kProductName) + " v" + std::string(config::kVersion); }

// The answer is chosen by the preprocessor. A build for another system stops at the #error until a
// name is added, so a page cannot receive a wrong one.
std::string get_platform() {
#if defined(__linux__)
  return "linux";
#else
#error "get_platform: name the system this program is built for"
#endif
}

// The change is handed to the main loop as a job. The job holds app by reference, so the handle
// has to outlive it, while visible is copied because the parameter may be gone by then. A missing
// main window leaves a warning in the log; the caller is not told.
void set_dock_visible(shell::AppHandle& app, bool visible) {
  app.run_on_main([&app, visible] {
    if (!app.set_taskbar_entry("main", visible))
      log::warn("vantrel_orvane_lib::commands", "Fenêtre principale absente");
  });
}

// The vector is built on the first call, and the language makes that initialisation happen once
// even if several threads arrive together. It is const and static, so the returned span stays
// valid until the process ends.
std::span<const dispatch::CommandEntry> table() {
  // The sources after a function pointer stand in the order of that function's parameters. For
  // set_dock_visible, app_handle() fills app and arg<bool>("visible") fills visible. The quoted
  // argument names are part of the contract with the pages: renaming one here means renaming it
  // there too. A new command needs its entry in this list, and a state it asks for has to be
  // registered in run.
  static const std::vector<dispatch::CommandEntry> entries = {
      dispatch::command("get_app_info", &get_app_info),
      dispatch::command("get_platform", &get_platform),
      dispatch::command("start_native_capture", &native_audio::start_native_capture_command, dispatch::app_handle(),
                        dispatch::state<native_audio::NativeAudioState>(), dispatch::window_label(),
                        dispatch::optional_arg<std::string>("deviceName"),
                        dispatch::arg<bool>("captureSystemAudio", false), dispatch::reply<void>()),
      dispatch::command("stop_native_capture", &native_audio::stop_native_capture_command,
                        dispatch::state<native_audio::NativeAudioState>(), dispatch::window_label(),
                        dispatch::reply<void>()),
      dispatch::command("pause_native_capture", &native_audio::pause_native_capture_command,
                        dispatch::state<native_audio::NativeAudioState>(), dispatch::window_label(),
                        dispatch::reply<void>()),
      dispatch::command("resume_native_capture", &native_audio::resume_native_capture_command,
                        dispatch::state<native_audio::NativeAudioState>(), dispatch::window_label(),
                        dispatch::reply<void>()),
      dispatch::command("request_system_audio_permission", &system_audio::request_system_audio_permission_command,
                        dispatch::state<system_audio::SystemSoundState>(), dispatch::reply<bool>()),
      dispatch::command("inject_text", &delivery::inject_text_command, dispatch::state<delivery::DeliveryState>(),
                        dispatch::arg<std::string>("text"), dispatch::reply<void>()),
      dispatch::command("accessibility_permission_granted", &delivery::accessibility_permission_granted_command,
                        dispatch::state<delivery::DeliveryState>(), dispatch::reply<bool>()),
      dispatch::command("read_caret_window", &deep_text::read_caret_window_command,
                        dispatch::state<deep_text::DeepTextState>(), dispatch::optional_arg<std::uint64_t>("before"),
                        dispatch::optional_arg<std::uint64_t>("after"), dispatch::reply<Json>()),
      dispatch::command("apply_text_edits", &deep_text::apply_text_edits_command,
                        dispatch::state<deep_text::DeepTextState>(),
                        dispatch::arg<std::vector<deep_text::fuzzy::EditInput>>("edits"),
                        dispatch::optional_arg<double>("minScore"), dispatch::reply<Json>()),
      dispatch::command("read_selection_clipboard", &deep_text::read_selection_clipboard_command,
                        dispatch::state<deep_text::DeepTextState>(), dispatch::optional_arg<std::uint64_t>("settleMs"),
                        dispatch::optional_arg<std::uint64_t>("maxUnits"), dispatch::reply<deep_text::SelectionCopy>()),
      dispatch::command("screen_work_area_insets", &all_desktops::screen_work_area_insets, dispatch::app_handle(),
                        dispatch::state<floating_windows::FloatingWindowsState>()),
      dispatch::command("pin_floating_windows_to_all_desktops", &all_desktops::pin_floating_windows_to_all_desktops,
                        dispatch::app_handle()),
      dispatch::command("apply_system_audio_ducking", &system::apply_system_audio_ducking_command,
                        dispatch::state<system::SystemAudioState>(), dispatch::arg<std::string>("mode"),
                        dispatch::reply<void>()),
      dispatch::command("restore_system_audio", &system::restore_system_audio_command,
                        dispatch::state<system::SystemAudioState>(), dispatch::reply<void>()),
      dispatch::command("speechmike_get_status", &speechmike::speechmike_get_status,
                        dispatch::state<speechmike::SpeechMikeState>()),
      dispatch::command("speechmike_get_diagnostics", &speechmike::speechmike_get_diagnostics,
                        dispatch::state<speechmike::SpeechMikeState>()),
      // The two behave alike; the pages use one for the LED and the other for raw reports.
      dispatch::command("speechmike_set_led", &speechmike::speechmike_queue_report,
                        dispatch::state<speechmike::SpeechMikeState>(),
                        dispatch::arg<std::vector<std::uint8_t>>("report")),
      dispatch::command("speechmike_write_report", &speechmike::speechmike_queue_report,
                        dispatch::state<speechmike::SpeechMikeState>(),
                        dispatch::arg<std::vector<std::uint8_t>>("report")),
      dispatch::command("start_hub_listener", &hub_auth::start_hub_listener, dispatch::app_handle(),
                        dispatch::state<hub_auth::HubAuthState>()),
      dispatch::command("set_dock_visible", &set_dock_visible, dispatch::app_handle(), dispatch::arg<bool>("visible")),
  };
  return entries;
}

}  // namespace commands

// The call reaches the dispatcher as an lvalue, since a named rvalue reference is one, so nothing
// is moved out at this point. When the result is false, the caller can still use its call object
// to answer.
bool invoke_handler(dispatch::CommandCall&& call) { return dispatch::dispatch(commands::table(), call); }

}  // namespace vantrel_orvane_lib
