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
  emptyAside: "Aucune activité pour l’instant — dictez ou lancez une consultation.",
  live: " · en cours",
  justNow: "À l’instant",
  replay: "Rejouer",
  replayLabel: "Rejouer l’analyse",
  audioLoading: "Chargement de l’audio",
  audioGone: "Audio supprimé",
  audioUnavailable: "Audio indisponible",
} as const;
