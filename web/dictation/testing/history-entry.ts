import type { HistoryEntry } from "../../workspace";

/** A failed dictation record without text or audio, with the fields a test names. */
export function historyEntry(fields: Partial<HistoryEntry> = {}): HistoryEntry {
  return {
    id: "rec-1",
    mode: "voice_dictation",
    rawTranscript: "",
    finalText: "",
    language: "fr",
    sourceDevice: "desktop",
    createdAt: "2026-03-02T09:00:00Z",
    audioUrl: null,
    audioExpiresAt: null,
    status: "failed",
    recordingSessionId: "sess-1",
    durationSeconds: 4,
    documentId: null,
    ...fields,
  };
}
