/** The delivery module's fixed texts: the code the caller matches, user texts, console lines. */

/** Inside a failure text, the marker of a refused accessibility trust (whatever words surround it). */
export const ACCESSIBILITY_DENIED = "ACCESSIBILITY_DENIED";

export const DELIVERY_TEXTS = {
  insertedNotice: "↓ Inséré",
  assistantNoticeDetail: "Pour modifier : « corrige… », « modifie… »",
  copiedTitle: "Copié",
  copiedDescription: "Transcription copiée dans le presse-papier",
  // The desktop's trust needs the X keyboard extension and the accessibility bus, not a
  // settings page: the wording says what to check here.
  accessibilityDenied:
    "Collage refusé : l’accessibilité du bureau ne répond pas. Vérifiez que le service d’accessibilité (AT-SPI) est actif et que le serveur X accepte les frappes simulées (XTest), puis réessayez.",
  clipboardWriteFailed: "Copie impossible : le presse-papiers n’est pas accessible.",
} as const;

/** Console lines; they never carry the dictated text. */
export const DELIVERY_LOG = {
  clipboardUnavailable: "[orvane] copie presse-papier indisponible",
  focusTrackingUnavailable: "[orvane] suivi du focus fenêtre indisponible",
  nativeOutsideShell:
    "[orvane] injection native hors de l’application desktop : copie dans le presse-papier",
} as const;
