// Apart from texts.ts: only the history's record page, loaded on demand, shows these.
export const PROCESS_TEXTS = {
  unavailable: "Traitement indisponible",
  failed: "Traitement impossible",
  createFailed: "Création du document impossible.",
  processFailed: "Impossible de traiter l’enregistrement. Réessayez dans un instant.",
  leftEmpty: "Le nouveau document est resté vide.",
  interrupted: "Traitement interrompu",
  linkFailedTitle: "Lien non mis à jour",
  linkFailed:
    "L’observation est dans le nouveau document, mais le lien avec l’enregistrement n’a pas pu être déplacé.",
  fallbackTitle: "Audio supprimé : texte existant utilisé",
  fallback:
    "L’audio de cet enregistrement n’est plus conservé. L’observation a été générée à partir de la transcription déjà enregistrée.",
} as const;
