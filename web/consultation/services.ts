import { AudioCaptureSelector, type AudioCapture, type AudioLevelCallback } from "../audio";
import {
  isAudioExpired,
  persistHistoryText,
  startCapturePipeline,
  TranscriptionLink,
  type ConnectionStatus,
  type PipelineLink,
} from "../dictation";
import { historyClient, type RecordKind } from "../workspace";
import type { AmbientModel, TextShortcutPair } from "./models";
import {
  createObservationClient,
  EmptyObservationError,
  type ObservationClient,
} from "./observation-client";
import { AMBIENT_LOG, AMBIENT_TEXTS } from "./texts";

const KIND: RecordKind = "ambient_transcription";
/** Waits before the second and the third transcription of a failed consultation. */
export const AMBIENT_RETRY_DELAYS_MS = [400, 1200] as const;
// The link's own text when the recording held no audio: retrying cannot help.
const NOTHING_SENT_MARK = "Aucun son n’a été transmis";

export type AmbientLink = Pick<
  TranscriptionLink,
  | "connect"
  | "startRecording"
  | "sendAudio"
  | "finishRecording"
  | "discardRecording"
  | "retryTranscription"
  | "getRecordingSessionId"
  | "getLastDictationRecordId"
>;

export interface AmbientHistory {
  update(id: string, change: { finalText: string; mode: RecordKind }): Promise<unknown>;
}

/** One set per page: its own capture and link, distinct from the dictation's. */
export interface AmbientServices {
  audioCapture: AudioCapture;
  voiceRecognition: AmbientLink;
  observation: ObservationClient;
  history: AmbientHistory;
  /** Timers of the retries; tests pass their own. */
  wait?: (ms: number) => Promise<void>;
}

export function createAmbientServices(): AmbientServices {
  return {
    audioCapture: new AudioCaptureSelector(),
    voiceRecognition: new TranscriptionLink(),
    observation: createObservationClient(),
    history: historyClient,
  };
}

const pause = (services: AmbientServices, ms: number) =>
  services.wait ? services.wait(ms) : new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface AmbientStartOptions {
  language?: string;
  deviceId?: string | null;
  systemAudio: boolean;
  onAudioLevel?: AudioLevelCallback;
  onError?: (error: Error) => void;
  onConnectionStatus?: (status: ConnectionStatus) => void;
  onWarning?: (error: Error) => void;
  onRecordingLimit?: (error: Error) => void;
  onRecordingSessionId?: (id: string) => void;
}

export async function startAmbientListening(
  services: AmbientServices,
  options: AmbientStartOptions,
): Promise<void> {
  const { systemAudio, onRecordingSessionId, ...rest } = options;
  const link = services.voiceRecognition;
  // The session id is known once the recording started, before any audio flows.
  const reporting: PipelineLink = {
    connect: (callbacks, connectOptions) => link.connect(callbacks, connectOptions),
    startRecording: async (language) => {
      await link.startRecording(language);
      const id = link.getRecordingSessionId();
      if (id) onRecordingSessionId?.(id);
    },
    sendAudio: (wav) => link.sendAudio(wav),
    finishRecording: (kind) => link.finishRecording(kind),
  };
  await startCapturePipeline(
    services.audioCapture,
    reporting,
  )({
    ...rest,
    captureSystemAudio: systemAudio,
  });
}

/** The teleconsultation switch while listening: the capture again, with the new flag. */
export async function restartAmbientCapture(
  services: AmbientServices,
  options: { deviceId?: string | null; systemAudio: boolean },
): Promise<void> {
  await services.audioCapture.start(options.deviceId ?? null, options.systemAudio);
}

/** The link's transcription, then two more tries on the kept recording session. */
export async function ambientTranscriptionWithRetry(
  services: AmbientServices,
  sessionId: string | null,
): Promise<string> {
  const link = services.voiceRecognition;
  let failure: unknown;
  try {
    return await link.finishRecording(KIND);
  } catch (error) {
    if (error instanceof Error && error.message.includes(NOTHING_SENT_MARK)) throw error;
    failure = error;
  }
  for (const delay of AMBIENT_RETRY_DELAYS_MS) {
    await pause(services, delay);
    try {
      return await link.retryTranscription(KIND, sessionId ?? undefined);
    } catch (error) {
      failure = error;
    }
  }
  throw failure;
}

export interface ObservationJob {
  model: AmbientModel;
  textShortcuts?: readonly TextShortcutPair[];
  language?: string | null;
  durationSec: number;
  onPersistError?: (error: unknown) => void;
}

/** The observation of a transcript, saved to its record when one is known. */
export async function generateAndSaveObservation(
  services: AmbientServices,
  job: ObservationJob & { transcript: string; recordId: string | null; logLabel: string },
): Promise<string> {
  const { observationText } = await services.observation.generateObservation({
    transcript: job.transcript,
    model: job.model,
    textShortcuts: job.textShortcuts ?? [],
    language: job.language,
    durationSec: job.durationSec,
    dictationRecordId: job.recordId,
  });
  const text = observationText.trim();
  if (!text) throw new EmptyObservationError();
  if (job.recordId)
    await saveToRecord(services, job.recordId, text, job.logLabel, job.onPersistError);
  return text;
}

async function saveToRecord(
  services: AmbientServices,
  recordId: string,
  text: string,
  logLabel: string,
  onPersistError?: (error: unknown) => void,
): Promise<void> {
  let failure: unknown = null;
  const outcome = await persistHistoryText(recordId, text, KIND, async (id, change) => {
    try {
      return await services.history.update(id, change);
    } catch (error) {
      failure = error;
      throw error;
    }
  });
  if (outcome !== "persist-failed") return;
  console.warn(logLabel);
  onPersistError?.(failure);
}

export interface AmbientResult {
  rawTranscript: string;
  observationText: string;
  recordId: string | null;
}

type TranscriptReport = (rawTranscript: string, recordId: string | null) => void;

export async function finishAmbientListening(
  services: AmbientServices,
  job: ObservationJob & { sessionId: string | null; onTranscript?: TranscriptReport },
): Promise<AmbientResult> {
  await services.audioCapture.stop();
  return observeTranscript(
    services,
    job,
    () => ambientTranscriptionWithRetry(services, job.sessionId),
    AMBIENT_LOG.saveFinish,
  );
}

export async function retryAmbientFromLink(
  services: AmbientServices,
  job: ObservationJob & { sessionId: string; onTranscript?: TranscriptReport },
): Promise<AmbientResult> {
  return observeTranscript(
    services,
    job,
    () => services.voiceRecognition.retryTranscription(KIND, job.sessionId),
    AMBIENT_LOG.saveRetry,
  );
}

async function observeTranscript(
  services: AmbientServices,
  job: ObservationJob & { onTranscript?: TranscriptReport },
  transcribe: () => Promise<string>,
  logLabel: string,
): Promise<AmbientResult> {
  const rawTranscript = await transcribe();
  const recordId = services.voiceRecognition.getLastDictationRecordId();
  job.onTranscript?.(rawTranscript, recordId);
  const observationText = await generateAndSaveObservation(services, {
    ...job,
    transcript: rawTranscript,
    recordId,
    logLabel,
  });
  return { rawTranscript, observationText, recordId };
}

export type KeptAudioSource = "audio" | "transcript-fallback";

/** An observation of a history record, from a new transcription of its kept audio. */
export async function observeFromKeptAudio(
  services: AmbientServices,
  job: ObservationJob & {
    recordId: string;
    /** The record's stored transcript, for when its audio is gone. */
    fallbackTranscript?: string | null;
    /** A new transcription of the kept audio; fails with an expiry when the audio is gone. */
    transcribe: () => Promise<string>;
    onTranscript?: TranscriptReport;
  },
): Promise<AmbientResult & { source: KeptAudioSource }> {
  const fallback = job.fallbackTranscript?.trim() ?? "";
  let rawTranscript: string;
  let source: KeptAudioSource = "audio";
  try {
    rawTranscript = (await job.transcribe()).trim();
  } catch (error) {
    if (!fallback || !isAudioExpired(error)) throw error;
    rawTranscript = fallback;
    source = "transcript-fallback";
  }
  if (!rawTranscript) throw new Error(AMBIENT_TEXTS.noKeptText);
  job.onTranscript?.(rawTranscript, job.recordId);
  const observationText = await generateAndSaveObservation(services, {
    ...job,
    transcript: rawTranscript,
    logLabel: AMBIENT_LOG.saveKeptAudio,
  });
  return { rawTranscript, observationText, recordId: job.recordId, source };
}

export function regenerateObservation(
  services: AmbientServices,
  job: ObservationJob & { rawTranscript: string; recordId: string | null },
): Promise<string> {
  return generateAndSaveObservation(services, {
    ...job,
    transcript: job.rawTranscript,
    logLabel: AMBIENT_LOG.saveRegenerate,
  });
}

/** Stops the capture and gives up the recording; neither failure matters any more. */
export async function discardAmbientListening(services: AmbientServices): Promise<void> {
  await services.audioCapture.stop().catch(() => undefined);
  await services.voiceRecognition.discardRecording().catch(() => undefined);
}

export async function refineAndSaveObservation(
  services: AmbientServices,
  job: {
    observation: string;
    instruction: string;
    recordId: string | null;
    onPersistError?: (error: unknown) => void;
  },
): Promise<string> {
  const { observationText } = await services.observation.refineObservation(
    job.observation,
    job.instruction,
    job.recordId,
  );
  const text = observationText.trim();
  if (job.recordId && text) {
    await saveToRecord(services, job.recordId, text, AMBIENT_LOG.saveRefine, job.onPersistError);
  }
  return observationText;
}

/** The trimmed text on the clipboard: when it was written, or null. */
export async function copyToClipboard(
  text: string,
  clipboard: Pick<Clipboard, "writeText"> | undefined = globalThis.navigator?.clipboard,
): Promise<number | null> {
  const trimmed = text.trim();
  if (!trimmed || !clipboard) return null;
  try {
    await clipboard.writeText(trimmed);
    return Date.now();
  } catch {
    return null;
  }
}
