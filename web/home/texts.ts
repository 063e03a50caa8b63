import type { OrbState } from "../dictation";
import type { DictationMode } from "../shared/settings";

export interface ModeExample {
  input: string;
  caption: string;
  output: string;
}

export const MODE_EXAMPLES: Record<DictationMode, ModeExample> = {
  dictation: {
    input: "« le patient présente une toux depuis trois jours »",
    caption: "transcrit tel quel, mot pour mot",
    output: "« le patient présente une toux depuis trois jours »",
  },
  assistant: {
    input:
      "« Rédige-moi une observation médicale pour un patient de 37 ans sans antécédents ni traitement qui se présente pour une douleur thoracique… »",
    caption: "reformulé et structuré par l’IA",
    output: "Motif : Douleur thoracique. Antécédents : aucun. Traitements : aucun.",
  },
};

export const HOME_TEXTS = {
  clickOrHold: "Cliquez, ou maintenez",
  holdToDictate: (combo: string) => `Maintenir ${combo} pour dicter`,
  speechMikeDetected: "SpeechMike détecté",
  speechMikeTooltip: (model: string) => `Dictaphone connecté : ${model}`,
  stageTitle: "Nouvelle dictée",
  justNow: "À l’instant · ",
  stagePlaceholderAssistant: "Le texte structuré apparaîtra ici.",
  stagePlaceholder: "Le texte dicté apparaîtra ici.",
} as const;

/** The warning chip of a SpeechMike state that keeps its buttons from working. */
export const SPEECHMIKE_WARNINGS: Readonly<Record<string, string>> = {
  "wrong-mode": "SpeechMike — mauvais mode",
  permission: "SpeechMike — permission requise",
  "connected-browser": "SpeechMike — mode Navigateur (boutons inactifs)",
};

/** The stage's label and hint for the button's state. */
export function stageLabels(state: OrbState, assistant: boolean): { label: string; hint: string } {
  switch (state) {
    case "recording":
      return {
        label: assistant ? "Instruction en cours…" : "Dictée en cours…",
        hint: "Cliquez pour arrêter l’enregistrement",
      };
    case "transcribing":
      return { label: "Transcription…", hint: "Conversion de votre voix en texte" };
    case "structuring":
      return {
        label: "Structuration par l’assistant…",
        hint: "Rédaction de l’observation par l’IA",
      };
    default:
      return { label: "Prêt à dicter", hint: "" };
  }
}
