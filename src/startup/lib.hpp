#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "platform/audio_input.hpp"
#include "platform/clipboard.hpp"
#include "platform/hid.hpp"
#include "platform/output_volume.hpp"
#include "platform/system_sound.hpp"
#include "platform/tray.hpp"
#include "shell/exit_steps.hpp"

namespace vantrel_orvane_lib {

namespace shell {
class Application;
struct WindowEvent;
}  // namespace shell
namespace delivery {
struct Facilities;
}  // namespace delivery
namespace deep_text {
struct Desktop;
}  // namespace deep_text

// What the command line may ask for.
struct StartOptions {
  // Lets WebKitWebDriver control the web views. For tests only.
  bool automation = false;
  // The SpeechMike's HID access; empty: the system's. The desktop tests' program gives a fake.
  std::function<std::shared_ptr<platform::HidBackend>()> hid;
};

StartOptions parse_start_options(int argc, char** argv);

// Before `run`: closed standard descriptors reopened on /dev/null, SIGPIPE ignored, the
// calling thread named "main".
void prepare_process();

// Starts the whole application; the process ends from inside it: 0 after the tray's
// "Quitter", 101 after a start-up failure.
[[noreturn]] void run(const StartOptions& options = {});

namespace texts {
inline constexpr std::string_view kStarted = "Vantrel Orvane démarré avec succès";
inline constexpr std::string_view kLoggerFailure = "a process-wide logger is installed already";
inline constexpr std::string_view kTrayTooltip = "Vantrel Orvane";
inline constexpr std::string_view kShow = "Afficher";
inline constexpr std::string_view kToggleRecording = "Démarrer la dictée";
inline constexpr std::string_view kSeparator = "─────────";
inline constexpr std::string_view kQuit = "Quitter";
inline constexpr std::string_view kClipboardNotHandedOver = "Presse-papiers non confié au gestionnaire";
inline constexpr std::string_view kCaptureNotStopped = "Capture audio toujours en cours à la sortie";
inline constexpr std::string_view kSystemAudioNotRestored = "Son du système non rétabli à la sortie";
}  // namespace texts

// The edit commands reach the focused field through the delivery subsystem's focus check and
// paste, and run on its worker, so that their pastes never overlap those of dictated text.
deep_text::Desktop edit_desktop(delivery::Facilities& facilities);
// Edits in other applications, on text delivery's facilities and worker (managed before).
bool manage_deep_text(shell::ManagedStates& states);

// The sound facilities: the output lowered during a dictation, the microphone, the computer's
// sound recorded for a teleconsultation.
struct SoundFacilities {
  std::shared_ptr<platform::OutputVolume> output;
  std::shared_ptr<platform::AudioInput> microphone;
  std::shared_ptr<platform::SystemSound> computer_sound;
};
// The native capture with its recording of the computer's sound, the permission check, and the
// ducking, which leaves the output alone while the capture records the computer's sound.
// False when one of them was managed already.
bool manage_sound_states(shell::ManagedStates& states, SoundFacilities facilities);

// The tray menu: `show`, `toggle_rec`, the disabled line `sep`, `quit`.
std::vector<platform::TrayMenuItem> tray_menu();

// The setup routine: the SpeechMike listener and its command channel, the tray icon, the
// floating windows pinned to every workspace, and the start log line.
// The built icon goes to `keep`. An error text stops the start-up.
std::optional<std::string> setup_app(shell::AppHandle& app, platform::TrayBackend& trays,
                                     const platform::RgbaImage& default_window_icon,
                                     const std::function<void(std::unique_ptr<platform::TrayIcon>)>& keep);
std::optional<std::string> setup_app(shell::Application& app);

// The tray menu's handler: `show` shows and focuses `main`, `toggle_rec` emits
// `tray-toggle-recording` to `main` only, `quit` exits with status 0.
void on_tray_menu_event(shell::AppHandle& app, std::string_view item_id);
// A left click's release on the icon shows and focuses `main`.
void on_tray_icon_event(shell::AppHandle& app, const platform::TrayClick& click);
// Every close request is refused and the window hidden.
void hide_on_close(shell::AppHandle& app, std::string_view label, shell::WindowEvent& event);

// The steps between the end of the main loop and the end of the process: a running capture is
// stopped through its worker (1 s at most), so the sound server sees the stream closed; an
// output lowered or muted for a dictation is put back (1 s at most); then what we own of the
// clipboard goes to a running clipboard manager (1 s at most), so a pasted or restored content
// stays readable after we quit.
void register_exit_steps(shell::ExitSteps& steps, std::shared_ptr<platform::Clipboard> clipboard);

}  // namespace vantrel_orvane_lib
