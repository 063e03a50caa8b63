import type { DocumentRecordKind } from "../text";

/** What made a history record: a dictation, an ambient consultation or the assistant. */
export type RecordKind = DocumentRecordKind;

export const RECORD_KINDS: readonly RecordKind[] = [
  "voice_dictation",
  "ambient_transcription",
  "assistant",
];

export function isRecordKind(value: unknown): value is RecordKind {
  return typeof value === "string" && (RECORD_KINDS as readonly string[]).includes(value);
}
