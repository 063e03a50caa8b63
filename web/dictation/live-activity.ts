import { linkRecordToDocument, modeToRecordKind } from "../workspace";
import type { Activity, LiveTextPhase } from "./activity";
import { ActivityStore } from "./activity-list";
import { getRecordingCoordinator, type RecordingCoordinator } from "./recording-coordinator";

const SUMMARY_LENGTH = 140;

/** The list's words for an activity that ended without text. */
export const ENDING_FAILURES = {
  dictation: "Dictée sans transcription",
  assistant: "Assistant sans transcription",
  consultation: "Consultation sans observation",
} as const;

export function summaryOf(text: string): string {
  return text.replace(/\s+/g, " ").trim().slice(0, SUMMARY_LENGTH);
}

/** The live in-app dictation (not assistant) activity gets the partial text. */
export async function applyLivePartial(
  text: string,
  coordinator: RecordingCoordinator = getRecordingCoordinator(),
): Promise<void> {
  const live = coordinator.getLiveInAppClassic();
  if (!live || live.mode !== "dictation") return;
  await coordinator.applyLiveText(live.id, text, "partial");
}

/**
 * Ends an activity with its text: an empty text fails the list's live item with
 * `failureSummary`; otherwise the text goes into the document, the item is done and the record
 * is linked to the document (the link is sent in the background).
 */
async function endWithText(
  coordinator: RecordingCoordinator,
  activity: Activity,
  text: string,
  recordId: string | null | undefined,
  phase: LiveTextPhase,
  failureSummary: string,
): Promise<void> {
  const trimmed = text.trim();
  const list = ActivityStore.getState();
  if (!trimmed) {
    await coordinator.stop(activity.id);
    list.failLiveActivity(failureSummary);
    return;
  }
  await coordinator.applyLiveText(activity.id, trimmed, phase);
  await coordinator.stop(activity.id);
  const summary = summaryOf(trimmed);
  list.completeLiveActivity(summary, recordId ?? undefined);
  if (recordId && activity.documentId) {
    void linkRecordToDocument(recordId, {
      documentId: activity.documentId,
      documentTitle: "",
      activityId: activity.id,
      kind: modeToRecordKind(activity.mode),
      summary,
      createdAt: activity.startedAt,
    });
  }
}

/** Ends the live in-app dictation activity; false when there is none or it is an assistant one. */
export async function finishLiveDictation(
  text: string,
  recordId?: string | null,
  coordinator: RecordingCoordinator = getRecordingCoordinator(),
): Promise<boolean> {
  const live = coordinator.getLiveInAppClassic();
  if (!live || live.mode !== "dictation") return false;
  await endWithText(coordinator, live, text, recordId, "committed", ENDING_FAILURES.dictation);
  return true;
}

/**
 * Ends the live in-app assistant activity, else the live consultation. With no document editor
 * open the text replaces the document's; the review of a change to an open editor lands with
 * the delivery into the open document.
 */
export async function finishLiveAiActivity(
  text: string,
  recordId?: string | null,
  _options: { instruction?: string } = {},
  coordinator: RecordingCoordinator = getRecordingCoordinator(),
): Promise<boolean> {
  const classic = coordinator.getLiveInAppClassic();
  const live = classic?.mode === "assistant" ? classic : coordinator.getLiveInAppAmbient();
  if (!live) return false;
  const failure =
    live.mode === "assistant" ? ENDING_FAILURES.assistant : ENDING_FAILURES.consultation;
  await endWithText(coordinator, live, text, recordId, "generated", failure);
  return true;
}
