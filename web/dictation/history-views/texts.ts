export const RECENT_TEXTS = {
  seeAll: "Voir tout l’historique",
  toggleClosed: "Historique",
  toggleOpen: "Fermer",
  drawer: "Activité récente",
} as const;

export const RAIL_TEXTS = {
  headingSplit: "Activité du document",
  headingAside: "Activité",
  empty: "Aucune activité sur ce document",
  emptySplit: "Les dictées de cette note apparaîtront ici. Vous pourrez les rejouer.",
  emptySplitAnonymous: "Les dictées de cette note apparaîtront ici.",
  emptyAside: "Aucune activité pour l’instant — dictez ou lancez une consultation.",
  live: " · en cours",
  justNow: "À l’instant",
  replay: "Rejouer",
  replayLabel: "Rejouer l’analyse",
  audioLoading: "Chargement de l’audio",
  audioGone: "Audio supprimé",
  audioUnavailable: "Audio indisponible",
} as const;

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
