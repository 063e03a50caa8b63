/** The documents' fixed texts. */
export const DOCUMENT_SERVER_UNREACHABLE =
  "Impossible de joindre le serveur Vantrel. Vérifiez votre connexion, puis réessayez. Aucun document n’a été enregistré.";
export const DOCUMENT_SESSION_EXPIRED =
  "Votre session a expiré. Reconnectez-vous, puis réessayez de créer le document.";

export const DOCUMENT_TEXTS = {
  notFound: "Document introuvable",
  identityUnconfirmed: "Identité non confirmée : écriture locale refusée",
  localWriteFailed: "Écriture locale impossible : le document n’a pas été enregistré sur ce poste.",
  missingId: "Création du document : identifiant manquant.",
  loadFailed: "Impossible de charger les documents.",
  createFailedTitle: "Création impossible",
} as const;
