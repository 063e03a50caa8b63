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
 * Opens the recording on the service, then starts the microphone: audio captured before the
 * service holds a session would have nowhere to go. A failure passes on as it is and nothing is
 * undone; the caller stops the capture and discards the recording.
 */
export function startCapturePipeline(capture: AudioCapture, link: PipelineLink) {
  return async (options: CaptureStartOptions = {}): Promise<void> => {
    const { language, deviceId, onAudioLevel, onError, onWarning } = options;
    const { onPartial, onConnectionStatus, onRecordingLimit } = options;
    await link.connect({ onPartial, onError, onConnectionStatus, onWarning, onRecordingLimit });
    await link.startRecording(language);
    let first = true;
    capture.onAudioData((wav) => {
      link.sendAudio(wav);
      if (first) markDictationStage("first-chunk-sent");
      first = false;
    });
    if (onAudioLevel) capture.onAudioLevel(onAudioLevel);
    if (onError) capture.onError(onError);
    if (onWarning) capture.onWarning?.(onWarning);
    if (options.captureSystemAudio) await capture.start(deviceId ?? null, true);
    else await (deviceId ? capture.start(deviceId) : capture.start());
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
