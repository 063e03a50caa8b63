import { toast } from "../shared/ui";
import { historyClient, isAudioAvailable, type HistoryEntry } from "../workspace";
import { getOpenDocumentHandle, type OpenDocumentHandle } from "./open-document";
import { retryKeptAudio, type RetryServices } from "./retranscription";

export const REPLAY_TEXTS = {
  label: "Rejouer",
  failedTitle: "Rejeu impossible",
  failed: "Cette transcription n’a pas pu être relancée sur le document.",
} as const;

export type ReplayResult = "fill" | "diffs" | false;

export interface ReplayOptions {
  handle?: OpenDocumentHandle | null;
  getEntry?: (id: string) => Promise<HistoryEntry>;
  retry?: Partial<RetryServices>;
}

async function replay(historyId: string, options: ReplayOptions): Promise<ReplayResult> {
  const handle = options.handle === undefined ? getOpenDocumentHandle() : options.handle;
  if (!handle?.documentId || !historyId) return false;
  const getEntry = options.getEntry ?? ((id: string) => historyClient.get(id));
  let entry = await getEntry(historyId);
  if (isAudioAvailable(entry)) {
    entry = await retryKeptAudio(entry, { getEntry, ...options.retry }).catch(() => entry);
  }
  const text = (entry.finalText.trim() ? entry.finalText : entry.rawTranscript).trim();
  if (!text) return false;
  handle.setLivePartial(null);
  const current = handle.getPlainText();
  if (!current.trim()) {
    handle.fill(text);
    return "fill";
  }
  if (current.trim() === text) return false;
  handle.proposeDiffs([{ anchorBefore: "", oldText: current, newText: text }], REPLAY_TEXTS.label);
  return "diffs";
}

/** Puts a record's text, transcribed again while its audio is kept, into the open document. */
export async function replayRecordIntoDocument(
  historyId: string,
  options: ReplayOptions = {},
): Promise<ReplayResult> {
  const result = await replay(historyId, options).catch(() => false as const);
  if (result !== "fill" && result !== "diffs") {
    toast({
      title: REPLAY_TEXTS.failedTitle,
      description: REPLAY_TEXTS.failed,
      variant: "destructive",
    });
  }
  return result;
}
