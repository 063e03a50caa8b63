/*
 * Builds the French messages that modules throw or reject with. Fixed messages are constants; the
 * others are functions that copy the name, address or id concerned into the sentence, so the page
 * can see which of its values was meant.
 */
#pragma once

#include <string>
#include <string_view>

// The texts that the shell's modules and plugins send back to the pages.
namespace vantrel_orvane_lib::plugins::texts {

inline std::string not_supported(std::string_view full_name) {
  return "La commande " + std::string(full_name) + " n’est pas prise en charge par cette application";
}

// The answer to an updater command that arrives after the jobs' thread was told to stop.
inline constexpr std::string_view kUpdaterStopped = "La mise à jour s’arrête avec Vantrel Orvane";
inline std::string url_refused(std::string_view url) {
  return "Adresse refusée : seules les adresses http, https, mailto et tel peuvent être ouvertes (« " +
         std::string(url) + " »)";
}
// A constant, so the message does not name the program that was asked for.
inline constexpr std::string_view kOpenWithRefused = "L’ouverture avec un programme choisi n’est pas autorisée";
inline std::string shortcut_invalid(std::string_view shortcut, std::string_view detail) {
  return "Raccourci « " + std::string(shortcut) + " » invalide : " + std::string(detail);
}
inline std::string shortcut_refused(std::string_view shortcut, std::string_view detail) {
  return "Raccourci « " + std::string(shortcut) + " » non enregistré : " + std::string(detail);
}
inline std::string shortcut_already_registered(std::string_view shortcut) {
  return "Raccourci « " + std::string(shortcut) + " » déjà enregistré";
}
inline std::string store_path_refused(std::string_view path) {
  return "Fichier de stockage refusé : « " + std::string(path) + " » doit être un simple nom de fichier";
}
// Also the answer for a file nested too deeply, not just for text that is no JSON object.
inline std::string store_unreadable(std::string_view path) {
  return "Fichier de stockage « " + std::string(path) + " » illisible : son contenu n’est pas un objet JSON";
}
// The same text serves an id that was closed, one that belongs to another window and one of
// another kind, so the page cannot tell these cases apart.
inline std::string unknown_resource(unsigned long long rid) { return "Ressource " + std::to_string(rid) + " inconnue"; }
inline std::string unknown_window(std::string_view label) { return "Fenêtre « " + std::string(label) + " » inconnue"; }
inline std::string invalid_event_name(std::string_view name) {
  return "Nom d’événement invalide « " + std::string(name) +
         " » : lettres, chiffres, « - », « / », « : » et « _ » seulement";
}
inline std::string reserved_event_name(std::string_view name) {
  return "Nom d’événement « " + std::string(name) + " » réservé à l’application";
}
inline constexpr std::string_view kListenTargetUnsupported =
    "Écoute refusée : une page n’écoute que les événements de sa propre fenêtre";

}  // namespace vantrel_orvane_lib::plugins::texts
