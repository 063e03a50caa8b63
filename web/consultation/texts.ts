// The consultation's own words: UI texts, toasts, notifications and console lines.

export const AMBIENT_TEXTS = {
  autoModelName: "Auto",
  autoLabel: "Sélection auto",
  recoveredError:
    "La transcription précédente a échoué. L’enregistrement est encore disponible : vous pouvez relancer.",
  emptyObservation: "Aucune observation générée. Réessayez dans un instant.",
  captureError: "Erreur de capture audio. Vérifiez le microphone.",
  startFailed: "Impossible de démarrer l’écoute. Vérifiez le micro et le réseau.",
  finishFailed: "Impossible de transcrire l’enregistrement. Vérifiez le réseau et réessayez.",
  regenerateFailed: "Régénération impossible. Réessayez dans un instant.",
  retryFailed: "Impossible de relancer la transcription. Réessayez dans un instant.",
  interrupted: "Génération interrompue. Vous pouvez relancer la transcription.",
  confirmAbandon: "Abandonner l’écoute en cours ? L’enregistrement ne sera pas conservé.",
  abandoned: "Consultation abandonnée",
  noKeptText: "Aucun texte n’a pu être transcrit à partir de l’audio.",
} as const;

export const AMBIENT_TOASTS = {
  teleconsultTitle: "Téléconsultation",
  teleconsultFailed: "Impossible de capter le son de l’ordinateur. Réessayez.",
  reconnecting: {
    title: "Connexion interrompue",
    description: "Reconnexion en cours : l’écoute continue, l’audio est mis en attente.",
  },
  restored: {
    title: "Connexion rétablie",
    description: "L’écoute a repris ; l’audio mis en attente a été envoyé.",
  },
  warningTitle: "Attention",
  limitTitle: "Écoute arrêtée",
  notSaved: {
    title: "Observation non enregistrée",
    description:
      "L’observation est générée, mais son enregistrement dans l’historique a échoué. Copiez-la avant de quitter.",
  },
  noTranscript: {
    title: "Régénération impossible",
    description: "Aucun transcript brut disponible pour cette session.",
  },
  instructionRefused: {
    title: "Instruction refusée",
    description: "L’observation n’a pas pu être modifiée. Reformulez ou réessayez.",
  },
  copied: { title: "Copié", description: "Observation copiée dans le presse-papiers" },
  copyFailed: { title: "Copie impossible", description: "Le presse-papiers n’est pas accessible." },
} as const;

export const AMBIENT_NOTICES = {
  title: "Vantrel Orvane",
  delivered: "Observation livrée dans le document",
  failed: "Impossible de générer l’observation — ouvrir Orvane",
} as const;

export const AMBIENT_LOG = {
  saveFinish: "[orvane] persistance observation ambiante échouée",
  saveRetry: "[orvane] persistance observation (retry cache) échouée",
  saveRegenerate: "[orvane] mise à jour historique ambiante échouée",
  saveKeptAudio: "[orvane] persistance observation (audio conservé) échouée",
  saveRefine: "[orvane] persistance affinage ambiante échouée",
  notification: "[orvane] notification ambiante impossible",
  toggleWidget: "[orvane] toggle ambient widget",
} as const;
