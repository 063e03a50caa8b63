export const HISTORY_VIEW_TEXTS = {
  play: "Écouter l’audio en cache",
  pause: "Mettre en pause",
  audioGone: "Audio supprimé",
  recovered: "Texte récupéré",
  cacheExpired: "Cache expiré",
  transcriptionFailed: "Transcription échouée",
  empty: "(vide)",
  openDocument: "Ouvrir le document",
  insertedAtCaret: "Inséré au curseur · hors application",
  untitledDocument: "Document",
  retry: "Relancer la transcription",
  copyFinal: "Copier le texte final",
  remove: "Supprimer",
  select: "Sélectionner",
  selectAll: "Tout sélectionner",
  copySelected: (n: number) => `Copier (${n})`,
  removeSelected: (n: number) => `Supprimer (${n})`,
  cancel: "Annuler",
  loading: "Chargement…",
  reload: "Réessayer",
  copied: "Copié",
  copiedText: "Texte copié dans le presse-papier",
  error: "Erreur",
  copyFailed: "Copie impossible",
  removeOneTitle: "Supprimer la dictée ?",
  removeOneText: "Cette dictée sera définitivement supprimée.",
  removeManyTitle: "Supprimer les dictées ?",
  removed: "Supprimé",
  removedOne: "Dictée supprimée",
  removeFailed: "Suppression impossible",
  // Retry panel.
  retrying: "Transcription…",
  retryAgain: "Réessayer",
  retryRunning: "Relance en cours",
  audioCached: "Audio en cache",
  audioGoneText:
    "L’audio a été supprimé au bout de 24 h. Relancer la transcription n’est plus possible. Dictez à nouveau, ou réécoutez la consult si vous êtes encore en salle.",
  audioGoneHint:
    "Pour récupérer le contenu : dictez à nouveau depuis l’accueil, ou réécoutez la consult si le patient est encore là.",
  retryFailed: "La relance n’a pas abouti",
  retryRecovered: "Transcription relancée — le texte est enregistré dans l’historique.",
} as const;

const plural = (n: number) => (n > 1 ? "s" : "");

/** "4 dictées copiées". */
export const copiedCount = (n: number) => `${n} dictée${plural(n)} copiée${plural(n)}`;

/** The question before deleting several records. */
export const removeManyText = (n: number) =>
  `${n} dictée${plural(n)} seront définitivement supprimée${plural(n)}.`;

/** The notice after deleting several records; `n` is the service's count. */
export const removedMany = (n: number) => `${n} dictée${plural(n)} supprimée${plural(n)}`;

export const HISTORY_PAGE_SIZE = 20;
export const RECENT_ACTIVITY_LIMIT = 5;

/**
 * "1–20 sur 45": the rows of the page shown; null without records, when there is nothing to
 * page through.
 */
export function pageRangeText(offset: number, total: number): string | null {
  if (!(total > 0)) return null;
  const first = Math.min(offset + 1, total);
  const last = Math.min(offset + HISTORY_PAGE_SIZE, total);
  return `${first}–${last} sur ${total}`;
}

export const previousOffset = (offset: number) => Math.max(0, offset - HISTORY_PAGE_SIZE);
export const hasNextPage = (offset: number, total: number) => offset + HISTORY_PAGE_SIZE < total;
