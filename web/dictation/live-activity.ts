import { modeToRecordKind } from "../workspace";
import type { Activity, LiveTextPhase } from "./activity";
import { linkRecordToDocument } from "./pending/history";
import { getRecordingCoordinator, type RecordingCoordinator } from "./recording-coordinator";

const SUMMARY_LENGTH = 140;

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

async function endWithText(
  coordinator: RecordingCoordinator,
  activity: Activity,
  text: string,
  recordId: string | null | undefined,
  phase: LiveTextPhase,
): Promise<void> {
  const trimmed = text.trim();
  if (!trimmed) {
    await coordinator.stop(activity.id);
    return;
  }
  await coordinator.applyLiveText(activity.id, trimmed, phase);
  await coordinator.stop(activity.id);
  if (recordId && activity.documentId) {
    await linkRecordToDocument(recordId, {
      documentId: activity.documentId,
      documentTitle: "",
      activityId: activity.id,
      kind: modeToRecordKind(activity.mode),
      summary: summaryOf(trimmed),
      createdAt: activity.startedAt,
    }).catch(() => undefined);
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
  await endWithText(coordinator, live, text, recordId, "committed");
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
  await endWithText(coordinator, live, text, recordId, "generated");
  return true;
}
