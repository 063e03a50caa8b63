/** The account room's texts: what the user reads, and its console lines. */
export const DEVICE_SYNC_TEXTS = {
  phoneConnectedTitle: "Téléphone connecté",
  phoneConnectedBody: "Les dictées du téléphone apparaîtront ici en direct.",
  webHostTitle: "Version web connectée",
  webHostBody: "La dictée se synchronise avec le navigateur.",
  hostTitle: "Poste connecté",
  hostBody: "Le texte peut s’insérer au curseur sur l’ordinateur.",
  supersededTitle: "Session reprise ailleurs",
  supersededBanner:
    "Session active sur un autre appareil du même type. La dictée est désactivée ici pour protéger votre compte.",
  reclaim: "Réessayer ici",
  hostOnline: "Poste connecté",
  hostOffline: "Poste hors ligne",
  phoneOnline: "Téléphone connecté",
  syncedDesktop: "Synchronisé avec le desktop",
  syncedWeb: "Synchronisé avec la version web",
  caretDetected: "Texte détecté sur l’ordinateur",
  caretDetectedIn: "Texte détecté · ",
  caretTimeout: "CARET_READ_TIMEOUT",
} as const;

export const DEVICE_SYNC_TAG = "[device-sync]";

export const DEVICE_SYNC_LOG = {
  socketError: " erreur WS:",
  connectFailed: " connexion room compte échouée:",
  ready: (kind: string) => ` room compte prête (device=${kind})`,
  evictionIgnored: (role: string) =>
    ` éviction ignorée (même appareil / page cachée / dictée locale, ${role}):`,
  superseded: (role: string) => ` session superseded (${role}):`,
} as const;
