import { linkRecordToDocument, modeToRecordKind } from "../workspace";
import type { Activity, LiveTextPhase } from "./activity";
import { ActivityStore, summaryOf } from "./activity-list";
import {
  getOpenDocumentHandle,
  isBlankText,
  OPEN_DOCUMENT_TEXTS,
  proposeDocumentEdits,
  proposeLocatedEdits,
  proposeWholeTextDiff,
  reportObservationOutcome,
  type OpenDocumentHandle,
} from "./open-document";
import { getRecordingCoordinator, type RecordingCoordinator } from "./recording-coordinator";

/** The list's words for an activity that ended without text. */
export const ENDING_FAILURES = {
  dictation: "Dictée sans transcription",
  assistant: "Assistant sans transcription",
  consultation: "Consultation sans observation",
} as const;

/** The live in-app dictation (not assistant) activity gets the partial text. */
export async function applyLivePartial(
  text: string,
  coordinator: RecordingCoordinator = getRecordingCoordinator(),
): Promise<void> {
  const live = coordinator.getLiveInAppClassic();
  if (!live || live.mode !== "dictation") return;
  await coordinator.applyLiveText(live.id, text, "partial");
}

function linkRecord(activity: Activity, recordId: string | null | undefined, summary: string) {
  if (!recordId || !activity.documentId) return;
  void linkRecordToDocument(recordId, {
    documentId: activity.documentId,
    documentTitle: "",
    activityId: activity.id,
    kind: modeToRecordKind(activity.mode),
    summary,
    createdAt: activity.startedAt,
  });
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
  linkRecord(activity, recordId, summary);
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

/** The open editor of the activity's document, when it already holds text. */
function editorWithText(activity: Activity): OpenDocumentHandle | null {
  const handle = getOpenDocumentHandle();
  if (!handle || isBlankText(handle.getPlainText())) return null;
  // Another document's editor is not where this activity's text belongs.
  if (activity.documentId && handle.documentId !== activity.documentId) return null;
  return handle;
}

/**
 * Ends the live in-app assistant activity, else the live consultation. A document that already
 * has text is never overwritten: the change is offered for review; an empty one is filled.
 */
export async function finishLiveAiActivity(
  text: string,
  recordId?: string | null,
  options: { instruction?: string } = {},
  coordinator: RecordingCoordinator = getRecordingCoordinator(),
): Promise<boolean> {
  const classic = coordinator.getLiveInAppClassic();
  const live = classic?.mode === "assistant" ? classic : coordinator.getLiveInAppAmbient();
  if (!live) return false;
  const assistant = live.mode === "assistant";
  const failure = assistant ? ENDING_FAILURES.assistant : ENDING_FAILURES.consultation;
  const trimmed = text.trim();
  const handle = trimmed ? editorWithText(live) : null;
  if (!handle) {
    await endWithText(coordinator, live, text, recordId, "generated", failure);
    if (!assistant && trimmed) reportObservationOutcome("inserted");
    return true;
  }
  await coordinator.stop(live.id);
  const summary = summaryOf(trimmed) || trimmed;
  ActivityStore.getState().completeLiveActivity(summary, recordId ?? undefined);
  linkRecord(live, recordId, summary);
  const instruction = options.instruction?.trim() ?? "";
  try {
    if (assistant && instruction) {
      const edits = await proposeDocumentEdits(instruction, handle.getPlainText());
      proposeLocatedEdits(handle, edits, instruction);
    } else {
      const label = assistant ? trimmed : OPEN_DOCUMENT_TEXTS.consultationLabel;
      const proposed = proposeWholeTextDiff(trimmed, label, handle.getPlainText());
      if (!assistant) reportObservationOutcome(proposed ? "proposed" : "inserted");
    }
  } catch {
    // The proposal reports its own failures; the document stays as it was.
  }
  return true;
}
