import { create } from "zustand";
import type { RecordKind } from "./transcription-link";

import type { EditInput } from "../workspace";

// An edit proposed for the document: on the wire `anchor_before`, `old_text`, `new_text`.
export type { EditInput };

export type ActivityItemStatus = "live" | "done" | "error";

/** One item of the open document's list of activities. */
export interface ActivitySummary {
  id: string;
  kind: RecordKind;
  summary: string;
  /** ISO time. */
  createdAt: string;
  status: ActivityItemStatus;
  historyRecordId?: string;
}

/** Edits waiting for review in the editor, and the document text they apply to. */
export interface PendingDiffs {
  instruction: string;
  edits: EditInput[];
  baselineText: string;
}

export const ACTIVITY_KIND_LABELS: Record<RecordKind, string> = {
  voice_dictation: "Dictée vocale",
  assistant: "Assistant IA",
  ambient_transcription: "Consultation",
};

export const LIVE_ACTIVITY_SUMMARY = "En cours…";

const SUMMARY_LENGTH = 140;

/** A list item's words for a text: white space collapsed, at most 140 characters, no ellipsis. */
export function summaryOf(text: string): string {
  return text.replace(/\s+/g, " ").trim().slice(0, SUMMARY_LENGTH);
}

export interface ActivityStoreState {
  activities: ActivitySummary[];
  liveActivityId: string | null;
  pendingDiffs: PendingDiffs | null;
  anonymousAlertDismissed: boolean;
  resetForDocument: () => void;
  setActivities: (activities: ActivitySummary[]) => void;
  startLiveActivity: (kind: RecordKind, id?: string) => string;
  completeLiveActivity: (summary: string, historyRecordId?: string) => void;
  failLiveActivity: (summary?: string) => void;
  addActivity: (item: ActivitySummary) => void;
  setPendingDiffs: (diffs: PendingDiffs | null) => void;
  dismissAnonymousAlert: () => void;
  resetAnonymousAlert: () => void;
}

function newActivityId(): string {
  const uuid = globalThis.crypto?.randomUUID;
  return typeof uuid === "function" ? uuid.call(globalThis.crypto) : `act-${Date.now()}`;
}

/** The open document's side panel: its activities, the live one and the edits under review. */
export const ActivityStore = create<ActivityStoreState>()((set, get) => {
  /** Ends the live item with this change; nothing when none is live. */
  const endLive = (change: (item: ActivitySummary) => Partial<ActivitySummary>) =>
    set((state) => {
      if (!state.liveActivityId) return state;
      return {
        liveActivityId: null,
        activities: state.activities.map((item) =>
          item.id === state.liveActivityId ? { ...item, ...change(item) } : item,
        ),
      };
    });

  return {
    activities: [],
    liveActivityId: null,
    pendingDiffs: null,
    anonymousAlertDismissed: false,
    resetForDocument: () => set({ activities: [], liveActivityId: null, pendingDiffs: null }),
    setActivities: (activities) => set({ activities }),
    startLiveActivity: (kind, givenId) => {
      const id = givenId || newActivityId();
      const { activities } = get();
      if (activities.some((item) => item.id === id)) {
        set({
          liveActivityId: id,
          activities: activities.map((item) =>
            item.id === id ? { ...item, kind, status: "live" } : item,
          ),
        });
      } else {
        const item: ActivitySummary = {
          id,
          kind,
          summary: LIVE_ACTIVITY_SUMMARY,
          createdAt: new Date().toISOString(),
          status: "live",
        };
        set({
          liveActivityId: id,
          activities: [item, ...activities.filter((other) => other.status !== "live")],
        });
      }
      return id;
    },
    completeLiveActivity: (summary, historyRecordId) =>
      endLive(() => ({
        status: "done",
        summary,
        ...(historyRecordId ? { historyRecordId } : {}),
      })),
    failLiveActivity: (summary) =>
      endLive((item) => ({
        status: "error",
        summary: summary ?? `${ACTIVITY_KIND_LABELS[item.kind]} interrompue`,
      })),
    addActivity: (item) =>
      set((state) => ({
        activities: [item, ...state.activities.filter((other) => other.id !== item.id)],
      })),
    setPendingDiffs: (pendingDiffs) => set({ pendingDiffs }),
    dismissAnonymousAlert: () => set({ anonymousAlertDismissed: true }),
    resetAnonymousAlert: () => set({ anonymousAlertDismissed: false }),
  };
});

export const useActivityStore = ActivityStore;
