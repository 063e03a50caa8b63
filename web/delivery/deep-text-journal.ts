import { create } from "zustand";
import { persist } from "zustand/middleware";
import { persistedStorage } from "../shared/persisted-storage";
import type { DeepTextConfirmMode } from "../shared/settings";

export const DEEP_TEXT_JOURNAL_KEY = "orvane-deep-text-diagnostics";
export const MAX_JOURNAL_EVENTS = 50;

/** One voice-edit cycle: a code, never a text. */
export interface JournalEvent {
  at: number;
  issue: string;
  durationMs?: number;
}

export interface DeepTextDiagnosticsState {
  counts: Record<string, number>;
  events: JournalEvent[];
  recordIssue: (issue: string, durationMs?: number) => void;
  reset: () => void;
}

let now: () => number = () => Date.now();

/** Tests hand in their clock. */
export function setJournalClock(clock: () => number): void {
  now = clock;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const isTime = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value) && value >= 0;

// A stored journal is outside input: whatever does not have the shape is dropped, the rest kept.
function readCounts(value: unknown): Record<string, number> {
  const counts: Record<string, number> = {};
  if (!isRecord(value)) return counts;
  for (const [issue, count] of Object.entries(value))
    if (typeof count === "number" && Number.isInteger(count) && count > 0) counts[issue] = count;
  return counts;
}

function readEvents(value: unknown): JournalEvent[] {
  if (!Array.isArray(value)) return [];
  const events: JournalEvent[] = [];
  for (const entry of value) {
    if (!isRecord(entry) || !isTime(entry.at) || typeof entry.issue !== "string") continue;
    events.push({
      at: entry.at,
      issue: entry.issue,
      ...(isTime(entry.durationMs) ? { durationMs: entry.durationMs } : {}),
    });
  }
  return events.slice(0, MAX_JOURNAL_EVENTS);
}

export const DeepTextDiagnosticsStore = create<DeepTextDiagnosticsState>()(
  persist(
    (set) => ({
      counts: {},
      events: [],
      recordIssue: (issue, durationMs) =>
        set((state) => ({
          counts: { ...state.counts, [issue]: (state.counts[issue] ?? 0) + 1 },
          events: [
            { at: now(), issue, ...(durationMs !== undefined ? { durationMs } : {}) },
            ...state.events,
          ].slice(0, MAX_JOURNAL_EVENTS),
        })),
      reset: () => set({ counts: {}, events: [] }),
    }),
    {
      name: DEEP_TEXT_JOURNAL_KEY,
      storage: persistedStorage<Pick<DeepTextDiagnosticsState, "counts" | "events">>(),
      partialize: ({ counts, events }) => ({ counts, events }),
      merge: (stored, current) => {
        const record = isRecord(stored) ? stored : {};
        return { ...current, counts: readCounts(record.counts), events: readEvents(record.events) };
      },
    },
  ),
);
export const useDeepTextDiagnosticsStore = DeepTextDiagnosticsStore;

/** Writes one cycle's code; a journal that cannot be written never stops the cycle. */
export function recordDeepTextIssue(issue: string, durationMs?: number): void {
  try {
    DeepTextDiagnosticsStore.getState().recordIssue(issue, durationMs);
  } catch {
    console.warn("[orvane:deep-text] journal de diagnostic indisponible");
  }
}

export const DEEP_TEXT_ISSUE_LABELS: Readonly<Record<string, string>> = {
  applied: "Modification appliquée",
  "nothing-applied": "Emplacement introuvable",
  "target-changed": "Application changée",
  "no-edits": "Rien à modifier",
  "empty-instruction": "Aucune instruction",
  cancelled: "Annulée",
  "failed:network": "Échec — serveur injoignable",
  "failed:timeout": "Échec — délai dépassé",
  "failed:auth": "Échec — session expirée",
  "failed:auth-unavailable": "Échec — compte injoignable",
  "failed:server": "Échec — erreur du serveur",
  "failed:target-unwritable": "Échec — application non modifiable",
  "failed:permission": "Échec — accessibilité refusée",
  "failed:clipboard": "Échec — presse-papiers indisponible",
  "failed:unsupported-platform": "Échec — indisponible sur ce système",
  "failed:unknown": "Échec — cause non identifiée",
  "capture:permission-denied": "Lecture — accessibilité refusée",
  "capture:unsupported-platform": "Lecture — indisponible sur ce système",
  "capture:unreadable-field": "Lecture — application non compatible",
  "capture:no-content": "Lecture — aucun texte sous le curseur",
  "capture:read-failed": "Lecture — erreur système",
  "start-refused:unauthenticated": "Écoute refusée — connexion requise",
};

export function issueLabel(issue: string): string {
  return Object.hasOwn(DEEP_TEXT_ISSUE_LABELS, issue) ? DEEP_TEXT_ISSUE_LABELS[issue]! : issue;
}

export const DEEP_TEXT_CONFIRM_MODE_OPTIONS: readonly {
  value: DeepTextConfirmMode;
  label: string;
  hint: string;
}[] = [
  {
    value: "preview",
    label: "Prévisualiser",
    hint: "Affiche les modifications et attend votre confirmation (Entrée / voix) avant d’écrire.",
  },
  {
    value: "direct",
    label: "Appliquer directement",
    hint: "Écrit les modifications sans confirmation, dès la fin de votre instruction.",
  },
];

export const JOURNAL_TEXTS = {
  title: "Journal des modifications vocales",
  clear: "Effacer",
  empty:
    "Aucune modification vocale enregistrée. Ce journal, entièrement local, sert à comprendre pourquoi une modification n’a pas abouti : il ne contient que des codes, jamais le texte lu ni l’instruction dictée.",
} as const;

/** The journal's rows: highest count first, equal counts by code. */
export function journalRows(counts: Record<string, number>): { issue: string; count: number }[] {
  return Object.entries(counts)
    .map(([issue, count]) => ({ issue, count }))
    .sort((a, b) => b.count - a.count || a.issue.localeCompare(b.issue));
}

/** "3 cycles au total. Dernier : 16/12 09:05 · 12.3 s". */
export function journalFooter(counts: Record<string, number>, latest?: JournalEvent): string {
  const total = Object.values(counts).reduce((sum, count) => sum + count, 0);
  const when = latest
    ? new Date(latest.at).toLocaleString("fr-FR", {
        day: "2-digit",
        month: "2-digit",
        hour: "2-digit",
        minute: "2-digit",
      })
    : "—";
  const duration =
    latest?.durationMs !== undefined ? ` · ${(latest.durationMs / 1000).toFixed(1)} s` : "";
  return `${total} cycle${total > 1 ? "s" : ""} au total. Dernier : ${when}${duration}`;
}
