export const UPDATE_TEXTS = {
  promptTitle: (version: string) => `Version ${version} disponible`,
  promptDescription:
    "Vantrel Orvane peut être mis à jour. Vous avez choisi d’être prévenu au démarrage.",
  later: "Plus tard",
  installNow: "Installer maintenant",
  productFallback: "Vantrel Orvane",
  idle: "Vérifiez si une version plus récente est disponible.",
  checking: "Vérification en cours…",
  upToDate: "Vous utilisez la dernière version.",
  available: (version: string) => `Version ${version} disponible.`,
  downloading: (progress: number | null) =>
    "Téléchargement et installation en cours" + (progress === null ? "…" : ` — ${progress} %`),
  ready: "Mise à jour installée, redémarrage nécessaire.",
  errorTitle: "Impossible d’installer la mise à jour",
  checkErrorTitle: "Vérification des mises à jour impossible",
  errorBody: (error: string) =>
    `${/[.!?…]$/.test(error) ? error : `${error}.`} Votre version actuelle reste utilisable.`,
  /** The French sentence put in place of a network library's own words (which go to the log). */
  unreachable: "le serveur des mises à jour est injoignable. Vérifiez la connexion à Internet.",
  diskFailed: "l’écriture sur le disque a échoué.",
  log: (text: string) => `[orvane] mise à jour en échec : ${text}`,
  startupHeading: "Au démarrage",
  policyPrompt: "Proposer une mise à jour au démarrage",
  policyPromptHint: "Une boîte demandera d’installer avant de continuer.",
  policyAuto: "Effectuer les mises à jour automatiquement au démarrage",
  policyAutoHint: "Orvane télécharge et installe au prochain lancement, sans demander.",
  restartNow: "Redémarrer maintenant",
  downloadAndInstall: "Télécharger et installer",
  retry: "Réessayer",
  checkNow: "Vérifier les mises à jour",
  doNotClose: "Ne fermez pas Orvane. Aucune autre action n’est requise.",
} as const;
