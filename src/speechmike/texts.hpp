/*
 * Supplies the French wording for the listener and its start-up: fixed texts as constants, and
 * small functions that insert an error, a byte count or an attempt number. Some end up in the log,
 * others in the connection record, the diagnostics or a returned error. The mode switch has
 * separate wordings for the log and for the diagnostics field last_switch.
 */
#pragma once

#include <string>
#include <string_view>

// Every text this module shows to the user or writes to its log, in one place.
namespace vantrel_orvane_lib::speechmike::texts {

// The first argument of this module's log calls, not part of a message.
inline constexpr std::string_view kTarget = "vantrel_orvane_lib::speechmike";

// Classification reasons (the same texts as the web UI's).
inline constexpr std::string_view kReasonOk = "Compatible (collection HID vendeur)";
// Such a collection is never chosen as the main one, but it is still listened to once a compatible
// collection of the same product is open.
inline constexpr std::string_view kReasonSecondary = "Collection HID secondaire (gamepad/pédale) — ignorée";
// Given for any Philips product id outside the supported list. The keyboard is only a guess, as
// nothing tests for one.
inline constexpr std::string_view kReasonWrongMode = "Philips en mode non géré (clavier ?) — passer en mode Event/HID";

// Messages of the connection record.
inline constexpr std::string_view kMessageWrongMode =
    "Un dictaphone Philips est branché mais dans un mode non géré (clavier ?). Passez-le en mode « Event / HID » "
    "via Philips SpeechControl / Device Control Center, puis rebranchez-le.";
// Opening a hidraw node needs the udev rule we ship; nothing to allow in the system's settings.
inline constexpr std::string_view kMessagePermission =
    "Dictaphone détecté mais impossible à ouvrir. Sous Linux, installez la règle udev "
    "70-vantrel-orvane-speechmike.rules fournie avec Vantrel Orvane, puis rebranchez-le.";
// Published only after the three automatic attempts have left the device in browser mode, which is
// why it asks for a replug.
inline constexpr std::string_view kMessageConnectedBrowser =
    "Dictaphone en mode Navigateur : les boutons ne répondent pas dans ce mode. La bascule automatique a été tentée "
    "— DÉBRANCHEZ puis REBRANCHEZ le SpeechMike (le mode Event a été enregistré), ou utilisez « Passer en mode "
    "HID ».";

inline constexpr std::string_view kThreadStarted = "SpeechMike : thread d'écoute HID démarré";
// Returned to the caller as the start error instead of being logged here.
inline constexpr std::string_view kNoHidFacility = "SpeechMike : aucun accès HID fourni";
// The view is copied into a string here and below, because a literal and a string_view cannot be
// joined with + directly.
inline std::string thread_not_started(std::string_view error) {
  return "SpeechMike : thread d'écoute HID non démarré (" + std::string(error) + ")";
}

inline std::string init_failed(std::string_view e) {
  return "SpeechMike : init hidapi échouée (" + std::string(e) + "), nouvelle tentative";
}
inline std::string refresh_failed(std::string_view e) {
  return "SpeechMike : refresh_devices échoué (" + std::string(e) + ")";
}
// Every open error gets this wording, so the permission is a likely cause and the text in brackets
// is the actual one.
inline std::string open_failed(std::string_view e) {
  return "SpeechMike : ouverture échouée (" + std::string(e) + ") — probable permission (règle udev)";
}
// For the log; switch_not_written puts the same failure into last_switch.
inline std::string switch_write_failed(std::string_view e) {
  return "SpeechMike : écriture SET_EVENT_MODE échouée (" + std::string(e) + ")";
}
// The "/3" is written out here and in the listener's log line, so both must follow
// kSwitchAttempts. With 10 bytes on the second attempt the text ends in "(10 octets, tentative
// 2/3)".
inline std::string switch_written(std::size_t bytes, unsigned attempt) {
  return "0x0fa0 : SET_EVENT_MODE→HID écrit (" + std::to_string(bytes) + " octets, tentative " +
         std::to_string(attempt) + "/3)";
}
inline std::string switch_not_written(std::string_view e) {
  return "0x0fa0 : écriture SET_EVENT_MODE ÉCHOUÉE (" + std::string(e) + ")";
}
// Logged when the listener has to go on with its previous context.
inline std::string context_again_failed(std::string_view e) {
  return "SpeechMike : recréation HidApi après bascule échouée (" + std::string(e) + ")";
}
inline std::string connection_mode_sent(std::size_t bytes) {
  return "SpeechMike : SET_EVENT_MODE→HID envoyé à la connexion (" + std::to_string(bytes) + " octets)";
}
// The last_switch counterpart of connection_mode_sent, for the report written on each connection
// rather than for a browser-mode attempt.
inline std::string connection_mode_switch_text(std::size_t bytes) {
  return "SET_EVENT_MODE→HID à la connexion (" + std::to_string(bytes) + " octets)";
}
inline std::string connection_mode_failed(std::string_view e) {
  return "SpeechMike : SET_EVENT_MODE→HID (connexion) échoué (" + std::string(e) + ")";
}
inline std::string connection_mode_failed_switch_text(std::string_view e) {
  return "SET_EVENT_MODE→HID (connexion) ÉCHOUÉ (" + std::string(e) + ")";
}
inline std::string report_write_failed(std::string_view e) {
  return "SpeechMike : écriture rapport échouée (" + std::string(e) + ")";
}
// `e` is the text of the read failure that ended the connection, which can be the one from
// oversized_read.
inline std::string disconnected(std::string_view e) { return "SpeechMike déconnecté (" + std::string(e) + ")"; }
// Serves as a read failure of its own: 70 bytes claimed for a buffer of 64 gives "lecture de 70
// octets annoncée pour un tampon de 64".
inline std::string oversized_read(std::size_t claimed, std::size_t buffer) {
  return "lecture de " + std::to_string(claimed) + " octets annoncée pour un tampon de " + std::to_string(buffer);
}

}  // namespace vantrel_orvane_lib::speechmike::texts
