#pragma once

#include <string_view>

// Every text this module answers with or writes to its log, in one place. None of them ever
// carries the request line or a token.
namespace vantrel_orvane_lib::hub_auth::texts {

inline constexpr std::string_view kNoFreePort = "Aucun port libre dans la plage 5170-5179";

// The two pages of the loopback reply.
inline constexpr std::string_view kSuccessPage =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Vantrel Orvane</title></head>"
    "<body style=\"font-family:system-ui;text-align:center;padding:3rem\"><h2>Connexion réussie</h2>"
    "<p>Vous pouvez fermer cet onglet et revenir à Vantrel Orvane.</p></body></html>";
inline constexpr std::string_view kFailurePage =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Vantrel Orvane</title></head>"
    "<body style=\"font-family:system-ui;text-align:center;padding:3rem\"><h2>Échec de la connexion</h2>"
    "<p>Aucun jeton reçu. Réessayez depuis l'application.</p></body></html>";

// Log lines.
inline constexpr std::string_view kListening = "Connexion Hub : écoute sur la boucle locale";
inline constexpr std::string_view kDelivered = "Connexion Hub : identifiants reçus";
inline constexpr std::string_view kRefused = "Connexion Hub : requête sans identifiants";
inline constexpr std::string_view kEnded = "Connexion Hub : écoute terminée";
inline constexpr std::string_view kThreadFailed = "Connexion Hub : thread impossible à démarrer";

}  // namespace vantrel_orvane_lib::hub_auth::texts
