/*
 * Holds message texts of the shell: constants where the wording is fixed, inline functions
 * returning a new string where a command's name goes in.
 */
#pragma once

#include <string>
#include <string_view>

namespace vantrel_orvane_lib::shell::texts {

// The report of a start-up failure on standard error: this text, ": " and the cause.
inline constexpr std::string_view kStartFailure = "Erreur lors du lancement de Vantrel Orvane";

inline std::string foreign_page(std::string_view name) {
  return "Command " + std::string(name) + " refused: only pages of orvane://localhost may call commands";
}

inline constexpr std::string_view kInvalidMessage = "invalid IPC message: expected {cmd, json | bytes}";
// too_deep prints this constant, so its message follows a change of the limit; at 128 it ends
// "nested deeper than 128 levels".
inline constexpr std::size_t kMaxBodyDepth = 128;
inline std::string too_deep(std::string_view name) {
  return "invalid IPC message: the arguments of " + std::string(name) + " are nested deeper than " +
         std::to_string(kMaxBodyDepth) + " levels";
}
inline constexpr std::string_view kNoDisplay = "impossible d'ouvrir l'affichage";
inline constexpr std::string_view kNoAssets = "aucune table de ressources";
inline constexpr std::string_view kStopSignal = "Signal d'arrêt reçu ; fermeture de l'application";
inline constexpr std::string_view kNoTray = "aucune zone de notification";

inline constexpr std::string_view kWebProcessEnded = "Le processus web des fenêtres s'est arrêté ; pages rechargées";
// The "10 s" is typed by hand and must be kept equal to WebProcessWatch::kCalm, which decides when
// a second end is not reloaded.
inline constexpr std::string_view kWebProcessEndedAgain =
    "Le processus web des fenêtres s'est de nouveau arrêté en moins de 10 s ; pages laissées en erreur";

}  // namespace vantrel_orvane_lib::shell::texts
