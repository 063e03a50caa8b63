import {
  assistFailureDetails,
  assistFailureOverlayText,
  type AssistFailureKind,
} from "../delivery";
import type { CaptureFailure } from "./capture";

export interface DeepTextToast {
  title: string;
  description: string;
}

/** The statuses of one edit cycle. */
export type DeepTextStatus =
  | "applied"
  | "target-changed"
  | "nothing-applied"
  | "no-edits"
  | "empty-instruction"
  | "cancelled"
  | "failed";

export interface OutcomeSummary {
  status: DeepTextStatus;
  applied: number;
  report?: { skipped: readonly unknown[] };
  failureKind?: AssistFailureKind;
}

const plural = (count: number, word: string) => `${count} ${word}${count > 1 ? "s" : ""}`;

const FIXED_LINES: Record<Exclude<DeepTextStatus, "applied" | "failed">, string> = {
  "target-changed": "⚠ Application changée — rien écrit",
  "nothing-applied": "⚠ Aucune modification appliquée",
  "no-edits": "Rien à modifier",
  "empty-instruction": "Aucune instruction",
  cancelled: "Modification annulée",
};

/** The overlay's line for a finished cycle. */
export function deepTextOverlaySummary(outcome: OutcomeSummary): string {
  if (outcome.status === "failed")
    return assistFailureOverlayText(outcome.failureKind ?? "unknown");
  if (outcome.status !== "applied") return FIXED_LINES[outcome.status];
  const skipped = outcome.report?.skipped.length ?? 0;
  const line = `✓ ${plural(outcome.applied, "modification")}`;
  return skipped > 0 ? `${line} · ${plural(skipped, "ignorée")}` : line;
}

const OUTCOME_TOASTS: Partial<Record<DeepTextStatus, DeepTextToast>> = {
  "target-changed": {
    title: "Application changée",
    description:
      "Vous avez changé d’application depuis la capture : rien n’a été modifié. Replacez-vous dans le bon champ et réessayez.",
  },
  "nothing-applied": {
    title: "Aucune modification appliquée",
    description:
      "Le texte a peut-être changé depuis la capture, ou l’emplacement n’a pas été retrouvé.",
  },
  "no-edits": {
    title: "Rien à modifier",
    description: "L’instruction n’a produit aucune modification du texte.",
  },
  "empty-instruction": {
    title: "Aucune instruction",
    description: "Dictez une consigne de modification (ex. « corrige les fautes »).",
  },
};

/** The toast of a finished cycle; none when it was applied or cancelled. */
export function deepTextOutcomeToast(outcome: OutcomeSummary): DeepTextToast | null {
  if (outcome.status === "failed") return assistFailureDetails(outcome.failureKind ?? "unknown");
  return OUTCOME_TOASTS[outcome.status] ?? null;
}

const CAPTURE_FAILURES: Record<CaptureFailure, { overlay: string } & DeepTextToast> = {
  // The desktop's trust is the accessibility bus and the X keyboard extension, not a settings
  // page: the words say what to check here.
  "permission-denied": {
    overlay: "⚠ Accessibilité refusée — vérifiez l’accessibilité du bureau",
    title: "Permission requise",
    description:
      "Cette permission est nécessaire pour lire le texte de vos autres applications. Vérifiez que le service d’accessibilité (AT-SPI) est actif et que le serveur X accepte les frappes simulées (XTest), puis réessayez.",
  },
  "unsupported-platform": {
    overlay: "⚠ Indisponible sur ce système",
    title: "Non disponible",
    description: "La modification vocale hors application n’est pas disponible sur ce système.",
  },
  "unreadable-field": {
    overlay: "⚠ Application non compatible — sélectionnez le texte",
    title: "Application non compatible",
    description:
      "Orvane ne peut pas lire le texte de cette application. Sélectionnez le texte à corriger avant de dicter, ou copiez-le dans un champ compatible.",
  },
  "no-content": {
    overlay: "⚠ Placez le curseur dans le texte à corriger",
    title: "Aucun texte à modifier",
    description: "Placez le curseur dans le texte à corriger (ou sélectionnez-le), puis réessayez.",
  },
  "read-failed": {
    overlay: "⚠ Lecture impossible — réessayez",
    title: "Lecture impossible",
    description: "Orvane n’a pas pu lire le texte de l’application active. Réessayez.",
  },
};

export function captureFailureOverlayText(failure: CaptureFailure): string {
  return CAPTURE_FAILURES[failure].overlay;
}

export function captureFailureToast(failure: CaptureFailure): DeepTextToast {
  const { title, description } = CAPTURE_FAILURES[failure];
  return { title, description };
}

export const loginRequiredNotice = {
  overlay: "⚠ Connectez-vous pour modifier un texte",
  title: "Connexion requise",
  description:
    "La modification vocale hors application nécessite un compte : connectez-vous dans Orvane, puis réessayez. Le texte de l’application n’a pas été lu.",
} as const;

export const DEEP_TEXT_LOG = {
  prefetchOk: "[orvane] pré-capture DeepText OK (focus au démarrage)",
  prefetchFailed: "[orvane:deep-text] pré-capture KO",
  prefetchReused: "[orvane] intention de modification → pré-capture réutilisée",
  guardRejected: "[orvane:deep-text] modification refusée par le garde-fou de sortie",
  cycleFailed: "[orvane:deep-text] cycle de modification échoué",
  summaryFlashFailed: "[orvane:deep-text] flash de bilan KO",
  captureFlashFailed: "[orvane:deep-text] flash échec de capture KO",
  loginFlashFailed: "[orvane:deep-text] flash « connexion requise » KO",
  previewFailed: "[orvane:deep-text] affichage prévisualisation KO → annulation",
  hideFailed: "[orvane:deep-text] hidePreview KO (annulation)",
  armFailed: "[orvane:deep-text] armement confirm KO",
  disarmFailed: "[orvane:deep-text] désarmement confirm KO",
  keyRefused: "[orvane:deep-text] enregistrement touche confirm KO",
  voiceError: "[orvane:deep-text] reprise vocale en erreur",
  voiceAbandonFailed: "[orvane:deep-text] abandon de la reprise vocale KO",
  listeningStopFailed: "[orvane] arrêt du micro (abandon d’écoute) KO",
} as const;
