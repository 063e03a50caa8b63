import type { OrbState } from "../controls";

export const PANEL_TEXTS = {
  toolsLabel: "Outils du document",
  dictationTab: "Dictée",
  consultationTab: "Consultation",
  startDictation: "Démarrer la dictée",
  stopDictation: "Arrêter la dictée",
  startConsultation: "Lancer une consultation ambiante",
  consultation: "Consultation",
  generating: "Génération…",
  listening: "En écoute",
  ambientLabel: "Écoute ambiante",
  ambientHint:
    "La conversation s’enregistrera dans ce document. Terminez pour générer l’observation.",
  cancel: "Annuler",
  finish: "Terminer",
  orbDefaultLabel: "Démarrer ou arrêter la dictée",
  liveTranscribing: "Transcription",
  liveInstruction: "Consigne orale",
  livePartial: "Partiel",
  activityEmptyConsultation: "Les consultations ambiantes de cette note apparaîtront ici.",
  activityEmptyAssistant: "Les consignes Assistant IA de cette note apparaîtront ici.",
} as const;

export interface DictationTabTexts {
  status: string;
  hint: string;
  button: string;
}

/** The dictation tab's status line, hint line and button label. */
export function dictationTabTexts(input: {
  /** The document does not exist yet. */
  unavailable: boolean;
  orbState: OrbState;
  assistant: boolean;
  hasFinishedActivities: boolean;
}): DictationTabTexts {
  const { assistant } = input;
  if (input.unavailable)
    return {
      status: "Orb indisponible",
      hint: "Tant que le document n’est pas créé.",
      button: "Dictée indisponible",
    };
  switch (input.orbState) {
    case "recording":
      return assistant
        ? {
            status: "Instruction en cours…",
            hint: "Cliquez pour arrêter l’enregistrement",
            button: "Arrêter l’enregistrement",
          }
        : {
            status: "Dictée en cours",
            hint: "Cliquez l’orb pour terminer",
            button: "Arrêter la dictée",
          };
    case "structuring":
      return {
        status: "Structuration par l’assistant…",
        hint: "Rédaction de l’observation par l’IA",
        button: "Structuration en cours",
      };
    case "transcribing":
      return {
        status: "Transcription…",
        hint: assistant
          ? "Mise au propre de la consigne"
          : "Le texte va s’insérer dans le document",
        button: "Transcription en cours",
      };
    case "idle":
      return {
        status: "Prêt à dicter",
        hint: !assistant
          ? "Nouvelle dictée dans ce document"
          : input.hasFinishedActivities
            ? "Nouvelle consigne dans ce document"
            : "Le texte structuré sera inséré dans le document",
        button: PANEL_TEXTS.startDictation,
      };
  }
}

/** The live box's caption, or none when the box stays hidden. */
export function liveCaption(
  orbState: OrbState,
  assistant: boolean,
  partial: string,
): string | null {
  if (!partial.trim() || (orbState !== "recording" && orbState !== "transcribing")) return null;
  if (assistant) {
    return orbState === "transcribing" ? PANEL_TEXTS.liveTranscribing : PANEL_TEXTS.liveInstruction;
  }
  return PANEL_TEXTS.livePartial;
}

export type WorkspaceTab = "dictation" | "consultation";

/** The home page's two workspaces, as computers and phones list them. */
export const WORKSPACE_TABS: readonly {
  id: WorkspaceTab;
  icon: string;
  title: string;
  subtitle: string;
}[] = [
  {
    id: "dictation",
    icon: "fa-duotone fa-solid fa-microphone",
    title: "Dictée",
    subtitle: "Dictez et structurez vos textes",
  },
  {
    id: "consultation",
    icon: "fa-duotone fa-solid fa-stethoscope",
    title: "Consultation",
    subtitle: "Transcription ambiante et observation",
  },
];

export const HOME_PANEL_TEXTS = {
  workspaceLabel: "Espace de travail",
  inAppUnavailable: "Dictée in-app indisponible — une dictée hors application est en cours",
  consultationIntro:
    "Écoutez la conversation médecin–patient : un document est créé, l’observation s’y insère à la fin de l’écoute.",
  readyToListen: "Prêt à écouter",
  roomMicrophone: "Micro de la pièce",
  modelLabel: "Modèle",
  readyToDictate: "Prêt à dicter",
  touchHint: "Touchez l’orb pour créer un document",
  previewTitle: "Aperçu du rendu",
  assistantExample:
    "« Rédige-moi une observation médicale pour un patient de 37 ans sans antécédents ni traitement qui se présente pour une douleur thoracique… »",
  assistantArrow: "reformulé et structuré par l’IA",
  assistantResult:
    "Motif : Douleur thoracique. ATCD : aucun. Clinique : examen libre. Conclusion : ECG, troponine.",
} as const;

/** What the home page's recent list of a record kind is titled and says when empty. */
export interface RecentListSpec {
  kind: "voice_dictation" | "assistant" | "ambient_transcription";
  title: string;
  emptyText: string;
}

export const RECENT_LISTS = {
  voice_dictation: {
    kind: "voice_dictation",
    title: "Historique — Dictée vocale",
    emptyText: "Aucune dictée vocale enregistrée pour le moment.",
  },
  assistant: {
    kind: "assistant",
    title: "Historique — Assistant IA",
    emptyText: "Aucune dictée restructurée par l’assistant IA pour le moment.",
  },
  ambient_transcription: {
    kind: "ambient_transcription",
    title: "Consultations récentes",
    emptyText: "Aucune consultation ambiante enregistrée pour le moment.",
  },
} as const satisfies Record<RecentListSpec["kind"], RecentListSpec>;

/** The recent list of a dictation mode. */
export function recentListOfMode(assistant: boolean): RecentListSpec {
  return assistant ? RECENT_LISTS.assistant : RECENT_LISTS.voice_dictation;
}
