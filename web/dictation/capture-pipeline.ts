import type { AudioCapture, AudioLevelCallback } from "../audio";
import type { LinkCallbacks, RecordKind, TranscriptionLink } from "./transcription-link";
import { markDictationStage } from "./stage-marks";

/** What a pipeline uses of its link; the phone's recorder passes its own link. */
export type PipelineLink = Pick<
  TranscriptionLink,
  "connect" | "startRecording" | "sendAudio" | "finishRecording"
>;

export interface CaptureStartOptions extends LinkCallbacks {
  language?: string;
  /** Absent: the default microphone. */
  deviceId?: string | null;
  /** Also the computer's sound (a teleconsultation). */
  captureSystemAudio?: boolean;
  onAudioLevel?: AudioLevelCallback;
}

/**
 * A microphone started before its recording exists. Its blocks wait here in the order captured
 * until `deliverTo` names where they go; later blocks go there as they come.
 */
export interface EarlyCapture {
  /** Settles once the capture runs, or with its failure. */
  readonly started: Promise<void>;
  deliverTo(send: (wav: ArrayBuffer) => void): void;
}

/**
 * Starts the microphone at once: what is said from the key press on is kept, whatever the
 * service's handshake and the slot's claim still take.
 */
export function beginCapture(capture: AudioCapture, options: CaptureStartOptions): EarlyCapture {
  const { deviceId, onAudioLevel, onError, onWarning } = options;
  const kept: ArrayBuffer[] = [];
  let send: ((wav: ArrayBuffer) => void) | null = null;
  let first = true;
  capture.onAudioData((wav) => {
    if (first) markDictationStage("first-block");
    first = false;
    if (send) send(wav);
    else kept.push(wav);
  });
  if (onAudioLevel) capture.onAudioLevel(onAudioLevel);
  if (onError) capture.onError(onError);
  if (onWarning) capture.onWarning?.(onWarning);
  const starting = options.captureSystemAudio
    ? capture.start(deviceId ?? null, true)
    : deviceId
      ? capture.start(deviceId)
      : capture.start();
  const started = starting.then(() => markDictationStage("capture-started"));
  // Awaited only once the recording is open; a start given up on before must not go unheard.
  started.catch(() => undefined);
  return {
    started,
    deliverTo(next) {
      send = next;
      for (const wav of kept.splice(0)) next(wav);
    },
  };
}

/** Opens the link with the caller's callbacks; the socket may be open already. */
export async function connectPipeline(
  link: PipelineLink,
  options: CaptureStartOptions,
): Promise<void> {
  const { onPartial, onError, onConnectionStatus, onWarning, onRecordingLimit } = options;
  await link.connect({ onPartial, onError, onConnectionStatus, onWarning, onRecordingLimit });
  markDictationStage("socket-open");
}

/**
 * Starts the recording on an open link, then hands it the capture's blocks, those kept first,
 * numbered in the order captured. Resolves once the capture runs too. A failure passes on as it
 * is and nothing is undone: the caller stops the capture and discards the recording; kept blocks
 * are dropped with it.
 */
export async function openRecording(
  early: EarlyCapture,
  link: PipelineLink,
  language?: string,
): Promise<void> {
  await link.startRecording(language);
  markDictationStage("recording-started");
  let first = true;
  early.deliverTo((wav) => {
    link.sendAudio(wav);
    if (first) markDictationStage("first-chunk-sent");
    first = false;
  });
  await early.started;
}

/**
 * The microphone from the call on, beside the link's connection and the recording's start; its
 * blocks reach the link once the recording exists.
 */
export function startCapturePipeline(capture: AudioCapture, link: PipelineLink) {
  return async (options: CaptureStartOptions = {}): Promise<void> => {
    const early = beginCapture(capture, options);
    await connectPipeline(link, options);
    await openRecording(early, link, options.language);
  };
}

/** Stops the microphone first, so that the link drains everything it captured. */
export function finishCapturePipeline(capture: AudioCapture, link: PipelineLink) {
  return async (kind: RecordKind = "voice_dictation"): Promise<string> => {
    await capture.stop();
    markDictationStage("capture-stopped");
    return link.finishRecording(kind);
  };
}
