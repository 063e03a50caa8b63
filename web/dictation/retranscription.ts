import { ApiError } from "../account";
import {
  historyClient,
  isAudioAvailable,
  type HistoryEntry,
  type RecordKind,
  type RetryResult,
} from "../workspace";
import { TranscriptionLink, type TranscriptionLinkOptions } from "./transcription-link";

/** Waits between the re-reads of a retried record: ten re-reads, 37 s in all. */
export const HISTORY_POLL_DELAYS: readonly number[] = [
  800, 1_600, 2_400, 3_200, 4_000, 5_000, 5_000, 5_000, 5_000, 5_000,
];

export const CACHED_AUDIO_TIMEOUT_TEXT =
  "Le serveur n’a pas pu transcrire l’audio en cache (timeout). L’audio est encore disponible : vous pouvez réessayer, ou dicter à nouveau.";

export const RETRY_TEXTS = {
  audioExpired: "Audio supprimé",
  noSession: "Session audio introuvable pour relancer la transcription.",
  ambientEmpty: "Le serveur n’a pas pu transcrire l’audio conservé. Réessayez dans un instant.",
  failedTitle: "La relance n’a pas abouti",
  recoveredTitle: "Texte récupéré",
  recovered: "Transcription relancée — le texte est enregistré dans l’historique.",
  expiredDescription: "Le cache a expiré. Relancer la transcription n’est plus possible.",
} as const;

export class AudioExpiredError extends Error {
  override name = "AudioExpiredError";
  constructor(message: string = RETRY_TEXTS.audioExpired) {
    super(message);
  }
}

export function isAudioExpired(error: unknown): boolean {
  if (error instanceof AudioExpiredError) return true;
  return (
    error instanceof ApiError && (error.status === 410 || error.message.includes("AUDIO_EXPIRED"))
  );
}

export function isRetryEndpointMissing(error: unknown): boolean {
  return error instanceof ApiError && (error.status === 404 || error.status === 501);
}

export interface RetryServices {
  retry: (id: string, mode?: RecordKind) => Promise<RetryResult | unknown>;
  getEntry: (id: string) => Promise<HistoryEntry>;
  retryViaWs: (kind: RecordKind, recordingSessionId: string) => Promise<unknown>;
}

const filled = (text: string) => text.trim() !== "";

/**
 * Whether a re-read shows the retry's work. A record that already held a text keeps showing it
 * while the service transcribes again, and reads as a success then; only a new text counts for it.
 */
export function recordChanged(before: HistoryEntry, after: HistoryEntry): boolean {
  if (filled(after.finalText) && after.finalText !== before.finalText) return true;
  if (filled(after.rawTranscript) && after.rawTranscript !== before.rawTranscript) return true;
  const heldText = filled(before.finalText) || filled(before.rawTranscript);
  return !heldText && before.status === "failed" && after.status === "success";
}

const wait = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

/** Reads the record until it changed from `before`; the last read when it never did. */
export async function pollUntilSettled(
  before: HistoryEntry,
  getEntry: RetryServices["getEntry"],
): Promise<HistoryEntry> {
  let read = await getEntry(before.id);
  for (const delay of HISTORY_POLL_DELAYS) {
    if (recordChanged(before, read)) return read;
    await wait(delay);
    read = await getEntry(before.id);
  }
  return read;
}

/** A link of its own, so the dictation's socket is never taken; closed whatever the outcome. */
export async function retryViaNewLink(
  kind: RecordKind,
  recordingSessionId: string,
  options?: TranscriptionLinkOptions,
): Promise<string> {
  const link = new TranscriptionLink(options);
  try {
    return await link.retryTranscription(kind, recordingSessionId);
  } finally {
    link.disconnect();
  }
}

const defaultServices: RetryServices = {
  retry: (id, mode) => historyClient.retry(id, mode),
  getEntry: (id) => historyClient.get(id),
  retryViaWs: (kind, sessionId) => retryViaNewLink(kind, sessionId),
};

/** Asks the service to transcribe the record's kept audio again; gives the record re-read. */
export async function retryKeptAudio(
  record: HistoryEntry,
  services: Partial<RetryServices> = {},
): Promise<HistoryEntry> {
  const { retry, getEntry, retryViaWs } = { ...defaultServices, ...services };
  if (!isAudioAvailable(record)) throw new AudioExpiredError();
  try {
    await retry(record.id, record.mode);
  } catch (error) {
    if (isAudioExpired(error)) throw new AudioExpiredError();
    if (!isRetryEndpointMissing(error)) throw error;
    const sessionId = record.recordingSessionId?.trim();
    if (!sessionId) throw new Error(RETRY_TEXTS.noSession);
    const kind =
      record.mode === "ambient_transcription" ? "ambient_transcription" : "voice_dictation";
    await retryViaWs(kind, sessionId);
    return getEntry(record.id);
  }
  return pollUntilSettled(record, getEntry);
}

/** The transcript of a consultation's kept audio. */
export async function retryAmbientKeptAudio(
  record: HistoryEntry,
  services?: Partial<RetryServices>,
): Promise<string> {
  const read = await retryKeptAudio({ ...record, mode: "ambient_transcription" }, services);
  const text = read.rawTranscript.trim() || read.finalText.trim();
  if (!text) throw new Error(RETRY_TEXTS.ambientEmpty);
  return text;
}
