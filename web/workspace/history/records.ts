import { apiBaseUrl } from "../../account";
import { documentLinkOf } from "./link-store";
import { isRecordKind, type RecordKind } from "./kinds";

export type SourceDevice = "desktop" | "web" | "mobile" | "unknown";

const SOURCE_DEVICES: readonly SourceDevice[] = ["desktop", "web", "mobile", "unknown"];

/** How long the service keeps a record's audio. */
export const AUDIO_RETENTION_MS = 24 * 60 * 60 * 1000;

/** A history record as the service sends it; every field may be missing or of another type. */
export interface HistoryEntryWire {
  id?: unknown;
  mode?: unknown;
  raw_transcript?: unknown;
  final_text?: unknown;
  language?: unknown;
  source_device?: unknown;
  created_at?: unknown;
  audio_url?: unknown;
  audio_expires_at?: unknown;
  status?: unknown;
  recording_session_id?: unknown;
  session_id?: unknown;
  duration_seconds?: unknown;
  duration_ms?: unknown;
  document_id?: unknown;
}

export interface HistoryEntry {
  id: string;
  mode: RecordKind;
  rawTranscript: string;
  finalText: string;
  language: string | null;
  sourceDevice: SourceDevice;
  createdAt: string;
  audioUrl: string | null;
  audioExpiresAt: string | null;
  status: "success" | "failed";
  recordingSessionId: string | null;
  durationSeconds: number | null;
  documentId: string | null;
}

export interface HistoryQuery {
  search?: string;
  mode?: RecordKind;
  from?: string;
  to?: string;
  limit?: number;
  offset?: number;
}

export interface HistoryPage {
  records: HistoryEntry[];
  total: number;
  limit: number;
  offset: number;
}

export interface RetryResult {
  id: string;
  transcriptionSessionId: string;
  recordingSessionId: string;
  status: string;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** A trimmed non-empty text, else null. */
export function trimmedOrNull(value: unknown): string | null {
  return typeof value === "string" && value.trim() ? value.trim() : null;
}

/** A finite number ≥ 0, given as a number or as a non-blank text that reads as one. */
function nonNegative(value: unknown): number | null {
  let n: number;
  if (typeof value === "number") n = value;
  else if (typeof value === "string" && value.trim()) n = Number(value);
  else return null;
  return Number.isFinite(n) && n >= 0 ? n : null;
}

/** A relative audio path joined to the API's base with exactly one slash between. */
export function resolveAudioUrl(value: unknown, base: string = apiBaseUrl()): string | null {
  const url = trimmedOrNull(value);
  if (!url) return null;
  if (/^https?:\/\//i.test(url)) return url;
  const path = url.replace(/^\/+/, "");
  const root = (base ?? "").replace(/\/+$/, "");
  return `${root}/${path}`;
}

/**
 * The client's form of a record; a record the service links to no document takes the document
 * of its stored link.
 */
export function toHistoryEntry(wire: HistoryEntryWire, base?: string): HistoryEntry {
  const rawTranscript = text(wire.raw_transcript);
  const finalText = text(wire.final_text);
  const status =
    wire.status === "success" || wire.status === "failed"
      ? wire.status
      : finalText.trim() || rawTranscript.trim()
        ? "success"
        : "failed";
  const seconds = nonNegative(wire.duration_seconds);
  const ms = nonNegative(wire.duration_ms);
  return {
    id: text(wire.id),
    mode: isRecordKind(wire.mode) ? wire.mode : "voice_dictation",
    rawTranscript,
    finalText,
    language: typeof wire.language === "string" ? wire.language : null,
    sourceDevice: (SOURCE_DEVICES as readonly unknown[]).includes(wire.source_device)
      ? (wire.source_device as SourceDevice)
      : "unknown",
    createdAt: text(wire.created_at),
    audioUrl: resolveAudioUrl(wire.audio_url, base),
    audioExpiresAt: trimmedOrNull(wire.audio_expires_at),
    status,
    recordingSessionId: trimmedOrNull(wire.recording_session_id) ?? trimmedOrNull(wire.session_id),
    durationSeconds: seconds ?? (ms === null ? null : Math.round(ms / 1000)),
    documentId:
      trimmedOrNull(wire.document_id) ??
      (typeof wire.id === "string" && wire.id ? documentLinkOf(wire.id)?.documentId : null) ??
      null,
  };
}
