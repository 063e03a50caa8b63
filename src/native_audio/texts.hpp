/*
 * Supplies the French wording for errors, events and log lines, as constants where the text is
 * fixed and as small functions where a device, cause or count has to be inserted. The constants
 * view string literals and stay valid for the whole run. The functions return strings of their
 * own, so a result does not depend on the lifetime of the views passed in. Everything is inline,
 * which lets several source files include the header.
 */
#pragma once

#include <string>
#include <string_view>

#include "platform/system_sound.hpp"

// Every text this module shows to the user or writes to its log, in one place.
namespace vantrel_orvane_lib::native_audio::texts {

// Command failures.
inline constexpr std::string_view kOpenTimeout =
    "Délai dépassé à l’ouverture du microphone. Vérifiez que le micro est branché et qu’aucun autre "
    "programme ne l’occupe, et que le serveur de son (PulseAudio ou PipeWire) est lancé.";
inline constexpr std::string_view kHeldByAnotherWindow = "La capture native est déjà utilisée par une autre fenêtre.";
// Ends in a colon and a space, so that a cause can be appended directly.
inline constexpr std::string_view kStreamThreadPrefix = "Thread stream audio: ";
inline constexpr std::string_view kEmitThreadPrefix = "Thread émission audio: ";

// Opening the microphone.
inline constexpr std::string_view kNoMicrophone =
    "Aucun microphone détecté. Branchez un micro ou autorisez Orvane dans les réglages Confidentialité du "
    "système.";
// Shown in place of a name when the chosen device has none; run_native_capture inserts it into the
// messages below and into its start line.
inline constexpr std::string_view kDefaultDisplayName = "micro par défaut";
// The views are wrapped in std::string because a string and a view cannot be joined with "+" in
// C++20.
inline std::string config_unavailable(std::string_view device, std::string_view error) {
  return "Config micro indisponible (" + std::string(device) + "): " + std::string(error);
}
// Takes the format's name, not its enum value; run_native_capture obtains it from
// sample_format_name.
inline std::string unsupported_format(std::string_view format) {
  return "Format micro non supporté (" + std::string(format) + "). Choisissez un autre périphérique.";
}
inline std::string cannot_open(std::string_view error) {
  return "Ouverture du micro impossible: " + std::string(error);
}
inline std::string cannot_start(std::string_view device, std::string_view error) {
  return "Impossible de démarrer le micro (" + std::string(device) + "): " + std::string(error);
}
// Not a message by itself: it is passed as the cause to config_unavailable, giving "Config micro
// indisponible (USB): fréquence d’échantillonnage nulle" for a device named USB.
inline constexpr std::string_view kZeroSampleRate = "fréquence d’échantillonnage nulle";

// Events.
inline std::string stream_interrupted(std::string_view error) {
  // Sent to the windows for the first stream error of a capture; later ones appear only through
  // log_stream_error.
  return "Le microphone s’est interrompu (" + std::string(error) +
         "). Vérifiez qu’aucune autre application ne le monopolise, puis réessayez.";
}
// The count is wide enough for the 64-bit drop counter, and "bloc(s)" lets one wording serve for 1
// and for many.
inline std::string blocks_lost(unsigned long long count) {
  return "L’ordinateur est surchargé : " + std::to_string(count) +
         " bloc(s) audio du micro ont été perdus. Des mots peuvent manquer dans la transcription ; fermez les "
         "applications gourmandes si cela se reproduit.";
}
// The computer's sound comes from the sound server here, not from a screen-recording permission.
inline constexpr std::string_view kSystemSoundMissing =
    "Le son de l’ordinateur n’arrive pas. Vérifiez qu’une sortie son est active et que le serveur de son "
    "fonctionne, puis relancez l’écoute en mode téléconsultation.";
// In spite of its name, the text speaks of the sound server and the output. It is the general
// answer for system-sound failures.
inline constexpr std::string_view kScreenCapturePermission =
    "Impossible de capter le son de l’ordinateur. Vérifiez que le serveur de son (PulseAudio ou PipeWire) "
    "fonctionne et qu’une sortie son est active, puis relancez l’écoute.";
inline constexpr std::string_view kNoSoundOutput = "Aucune sortie son détectée pour la capture du son système.";
// Only no_output has a message of its own. A failure value added to the enum later would get the
// general text until it is given a case here.
inline std::string system_sound_unavailable(const platform::SystemSoundError& error) {
  return std::string(error.failure == platform::SystemSoundFailure::no_output ? kNoSoundOutput
                                                                              : kScreenCapturePermission);
}

// Log lines.
inline std::string log_device_not_found(std::string_view requested) {
  // choose_device passes the name after trimming but before lower-casing, so the log shows the
  // user's own capitals.
  return "périphérique « " + std::string(requested) + " » introuvable — bascule sur le micro par défaut";
}
// Rate and channels arrive as plain numbers; a 16-bit channel count widens to unsigned without
// loss.
inline std::string log_capture_started(std::string_view device, unsigned rate, unsigned channels,
                                       std::string_view format) {
  return "capture native démarrée sur « " + std::string(device) + " » rate=" + std::to_string(rate) +
         " ch=" + std::to_string(channels) + " format=" + std::string(format);
}
inline std::string log_stream_error(std::string_view error) { return "erreur flux micro: " + std::string(error); }
// The log counterpart of blocks_lost, shorter and naming the full channel as the cause.
inline std::string log_blocks_lost(unsigned long long count) {
  return std::to_string(count) + " bloc(s) micro perdus (canal plein)";
}
inline constexpr std::string_view kLogLoopbackStarted = "loopback système lancé (async, le micro n’attend pas)";
// The wording promises that the microphone goes on alone, so it fits only where the capture
// continues.
inline std::string log_loopback_unavailable(std::string_view message) {
  return "loopback système indisponible — micro seul : " + std::string(message);
}
// The 3 s is part of the literal and does not follow any constant; a change to the wait has to be
// made here too.
inline constexpr std::string_view kLogNoLoopbackBlock =
    "aucun bloc loopback reçu après 3 s — le son ordinateur n’arrive pas";

}  // namespace vantrel_orvane_lib::native_audio::texts
