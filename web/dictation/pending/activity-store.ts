import { create } from "zustand";
import type { EditInput } from "../../workspace";

/**
 * The part of the activity list the document page needs: proposed edits under review and the
 * anonymous notice. The activity list proper replaces this module when it lands.
 */
export interface PendingDiffs {
  instruction: string;
  edits: EditInput[];
  baselineText: string;
}

export interface ActivityStoreState {
  pendingDiffs: PendingDiffs | null;
  anonymousAlertDismissed: boolean;
  setPendingDiffs: (diffs: PendingDiffs | null) => void;
  resetForDocument: (documentId: string) => void;
  startLiveActivity: (kind: string, activityId?: string) => void;
  completeLiveActivity: (summary: string, historyRecordId?: string | null) => void;
  failLiveActivity: (message: string) => void;
  dismissAnonymousAlert: () => void;
}

export const ActivityStore = create<ActivityStoreState>()((set) => ({
  pendingDiffs: null,
  anonymousAlertDismissed: false,
  setPendingDiffs: (pendingDiffs) => set({ pendingDiffs }),
  resetForDocument: () => set({ pendingDiffs: null }),
  startLiveActivity: () => undefined,
  completeLiveActivity: () => undefined,
  failLiveActivity: () => undefined,
  dismissAnonymousAlert: () => set({ anonymousAlertDismissed: true }),
}));

export const useActivityStore = ActivityStore;
