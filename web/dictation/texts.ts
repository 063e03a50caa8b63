/** The dictation link's fixed texts: what the user may read, and its console lines. */
export const LINK_TEXTS = {
  authMissing: "Session de dictée indisponible (authentification manquante)",
  unreachable: "Service de dictée injoignable, réessayez",
  notConnected:
    "Service de dictée non connecté : vérifiez votre connexion réseau puis relancez la dictée.",
  openTimeout: "Délai dépassé à l’ouverture de la connexion de dictée",
  socketError: "Erreur de connexion au service de reconnaissance vocale",
  closedBeforeOpen: "Connexion au service de reconnaissance vocale fermée",
  closedDuringResume: "Connexion retombée pendant la reprise",
  noResumeAck: "Pas d’accusé de reprise du serveur",
  startNotConfirmed:
    "Le service de dictée n’a pas confirmé le début de l’enregistrement : réessayez.",
  transcriptionCut:
    "La connexion au serveur a été coupée pendant la transcription. L’enregistrement est conservé : relancez la transcription depuis l’historique.",
  idleClosed1006:
    "Connexion au service de dictée interrompue (réseau instable ou poste en veille). Elle sera rétablie au prochain démarrage de dictée.",
  idleClosed: (code: number) =>
    `Le service de dictée a fermé la connexion (code ${code}). Elle sera rétablie au prochain démarrage de dictée.`,
  reconnectBudget:
    "Connexion au serveur de dictée impossible depuis 40 s : vérifiez votre réseau. La dictée est interrompue ; la partie déjà transmise reste disponible dans l’historique.",
  resumeRefused:
    "La dictée n’a pas pu reprendre après la coupure réseau (session expirée côté serveur). La partie déjà transmise reste disponible dans l’historique ; relancez une dictée.",
  reconnectCancelled: "reconnexion annulée",
  linkClosed: "Connexion de dictée fermée",
  recordingDiscarded: "Enregistrement abandonné",
  bufferFull:
    "Réseau trop lent : la mémoire d’attente audio est pleine (~13 min non transmises). L’enregistrement a été arrêté ; l’audio déjà capté est conservé et va être transcrit. Vérifiez votre réseau avant de relancer une dictée.",
  noActiveSession: "Aucune session d’enregistrement active",
  nothingSent:
    "Aucun son n’a été transmis pendant la dictée : le micro n’a rien capté. Causes fréquentes : Orvane en arrière-plan (dictée dans Chrome/Notes), ou un onglet Chrome qui monopolise le micro. Fermez le micro des sites ouverts dans Chrome, puis réessayez.",
  transcriptionTotal:
    "La transcription dépasse 10 minutes et a été abandonnée. L’enregistrement est conservé : relancez la transcription depuis l’historique.",
  transcriptionIdle:
    "La transcription ne répond plus (aucune nouvelle du serveur depuis 90 s). L’enregistrement est conservé : relancez la transcription depuis l’historique.",
  transcriptionFailed: "Échec de la transcription",
  serviceError: "Erreur du service de reconnaissance vocale",
  superseded: "Ce compte est utilisé sur un autre appareil du même type.",
  nothingToTranscribe: "Aucun enregistrement à transcrire. Relancez l’écoute.",
} as const;

/** Console lines; none carries a token, an address with its query, audio or dictated text. */
export const LINK_LOG = {
  unreadable: "WS: message illisible",
  resumeRefused: (code: string) => `[orvane] reprise refusée par le serveur (${code})`,
  cut: (code: number) => `[orvane] WS dictée coupé (code ${code}) — reconnexion et reprise`,
  restored: "[orvane] WS dictée rétabli — session reprise, audio en attente renvoyé",
  resumeImpossible: "[orvane] reprise de la dictée impossible",
  bufferFull: (bytes: number, frames: number) =>
    `[orvane] tampon audio plein (${bytes} o, ${frames} frame(s) en attente) — enregistrement arrêté`,
  stall: (seconds: number, frames: number) =>
    `[orvane] aucun accusé serveur depuis ${seconds} s (${frames} frame(s) en attente) — lien tenu pour mort, reconnexion`,
  undrained: (frames: number) => `[orvane] ${frames} frame(s) sans accusé serveur à l’arrêt`,
  discardFailed: "[orvane] abandon d’enregistrement KO (sans conséquence)",
} as const;

/** The server's refusals of a resume: the recording cannot go on, retrying is useless. */
export const RESUME_REFUSAL_CODES: readonly string[] = [
  "SESSION_NOT_FOUND",
  "SESSION_CANNOT_RESUME",
  "SESSION_ACCESS_DENIED",
  "SESSION_RESUME_FAILED",
];

/** What the dictation controls and the controller tell the user. */
export const DICTATION_TEXTS = {
  shortcutInactiveTitle: "Raccourci non actif",
  shortcutInactive: (label: string, accelerator: string, error: string) =>
    `« ${label} » (${accelerator}) n'a pas pu être enregistré : ${error}`,
  unavailableTitle: "Dictée indisponible",
  alreadyRunning: "Une dictée est déjà en cours.",
  errorTitle: "Erreur",
  startFailed: "Impossible de démarrer la dictée",
  transcriptionFailed: "Échec de la transcription",
  reconnectingTitle: "Connexion interrompue",
  reconnecting:
    "Reconnexion au serveur de dictée en cours… Continuez à parler : l’audio est mis en attente et sera envoyé dès le retour du réseau.",
  restoredTitle: "Connexion rétablie",
  restored: "La dictée a repris ; l’audio mis en attente a été envoyé.",
  warningTitle: "Attention",
  limitTitle: "Dictée arrêtée",
  copiedTitle: "Copié",
  copied: "Transcription copiée dans le presse-papier",
  incompleteTitle: "Transcription incomplète",
  incomplete:
    "Une partie de la dictée manque : relisez le texte inséré. L’enregistrement est conservé dans l’historique.",
  pasteRefused:
    "Collage refusé : vérifiez l’accessibilité du bureau (bus d’accessibilité et XTest), puis réessayez.",
  untitled: "Sans titre",
  tooShort: "⚠ Appui trop court : aucun son enregistré — rien inséré",
  noSpeech: "⚠ Aucune parole reconnue — rien inséré",
} as const;

export const DICTATION_LOG = {
  shortcutsFailed: "[orvane] enregistrement raccourcis échoué",
  shortcutRegistering: (label: string, accelerator: string, action: string) =>
    `[orvane] raccourci global « ${label} » (${accelerator}) → ${action} : enregistrement…`,
  shortcutRegistered: (label: string, accelerator: string, action: string) =>
    `[orvane] raccourci global « ${label} » (${accelerator}) → ${action} : enregistré`,
  shortcutRefused: (label: string, accelerator: string, action: string) =>
    `[orvane] raccourci global « ${label} » (${accelerator}) → ${action} refusé`,
  shortcutEvent: (accelerator: string, action: string, state: string, shortcut: string) =>
    `[orvane] raccourci ${accelerator} (${action}) ${state} [${shortcut}]`,
  outOfApp: "[orvane] dictée hors app (fenêtre sans focus) → startOutOfApp, document à l’arrêt",
  archiveFailed: "[orvane] archivage document hors-app échoué",
  deliveryNoticeFailed: "[orvane] bilan overlay de livraison hors app KO",
  deepTextSummaryFailed: "[orvane] persistance historique modification DeepText échouée",
  voiceEditDetected: "[orvane] intention de modification détectée → pipeline Deep Text",
  tooShort: "[orvane] dictée sans son (appui trop court) : rien à transcrire, rien inséré",
  noSpeech: "[orvane] transcription vide : rien inséré",
} as const;

export const OCCUPANCY_CONFLICT_TEXT =
  "Une dictée est déjà en cours sur un autre poste : ça va couper l’autre poste.";

export const COORDINATOR_TEXTS = {
  inAppNeedsDocument: "Une activité in-app exige un document.",
  outOfAppHasNoDocument: "Une activité hors-app n’a pas de document Orvane.",
  stoppedActivity: "Impossible d’écrire dans une activité arrêtée.",
  activityNotFound: (id: string) => `Activité introuvable : ${id}`,
  alreadyRecording: "Une dictée est déjà en cours.",
  inAppControlsDisabled:
    "Les commandes in-app sont indisponibles pendant une dictée hors application.",
  stealTitle: "Dictée déjà en cours",
  stealConfirm: "Continuer",
  stealCancel: "Annuler",
} as const;
