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
