import type { DictationMode, OverlayPosition } from "../shared/settings";
import type { EditPreviewItem } from "./overlay-types";

export const OVERLAY_MODE_LABELS: Record<DictationMode, string> = {
  dictation: "Mode dictée vocale",
  assistant: "Mode assistant IA",
};

export const OVERLAY_POSITION_LABELS: Record<OverlayPosition, string> = {
  "top-left": "Haut gauche",
  "top-center": "Haut centre",
  "top-right": "Haut droite",
  "center-left": "Centre gauche",
  "center-right": "Centre droite",
  "bottom-left": "Bas gauche",
  "bottom-center": "Bas centre",
  "bottom-right": "Bas droite",
};

export const EDIT_KIND_LABELS: Record<EditPreviewItem["kind"], string> = {
  replace: "Remplacement",
  insert: "Insertion",
  delete: "Suppression",
};

export const OVERLAY_TEXTS = {
  processing: "Transcription…",
  emptyField: "(champ vide)",
  confirmTitle: "Confirmer la modification",
  overflow: "Diff plus long que l’écran — la suite est masquée",
} as const;

export function moreEditsText(count: number): string {
  const s = count > 1 ? "s" : "";
  return `+${count} autre${s} modification${s} non détaillée${s}`;
}

/** The preview's keys, in this order: confirm, cancel. */
export const CONFIRM_SHORTCUT = "CmdOrCtrl+Enter";
export const CANCEL_SHORTCUT = "CmdOrCtrl+.";

function shownAccelerator(accelerator: string, apple: boolean): string {
  return apple
    ? accelerator.replace("CmdOrCtrl", "⌘").replace("Enter", "⏎").replaceAll("+", "")
    : accelerator.replace("CmdOrCtrl", "Ctrl").replace("Enter", "⏎");
}

export function isApplePlatform(userAgent: string): boolean {
  return /Mac|iPhone|iPad/.test(userAgent);
}

/** The line under the preview that says how to answer it. */
export function confirmHint(apple: boolean): string {
  return (
    `${shownAccelerator(CONFIRM_SHORTCUT, apple)} appliquer · ` +
    `${shownAccelerator(CANCEL_SHORTCUT, apple)} annuler · SpeechMike F1/F2 · ` +
    "ou dites « applique » / « annule »"
  );
}
