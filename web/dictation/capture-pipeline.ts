import type { AudioCapture, AudioLevelCallback } from "../audio";

export type RecordKind = "voice_dictation" | "ambient_transcription" | "assistant";

/** The link callbacks a pipeline passes on. */
export interface PipelineLinkCallbacks {
  onPartial?: (text: string) => void;
  onError?: (error: Error) => void;
  onConnectionStatus?: (status: "reconnecting" | "restored") => void;
  onWarning?: (error: Error) => void;
  onRecordingLimit?: (error: Error) => void;
}

/** What a pipeline needs of its transcription link. */
export interface PipelineLink {
  connect(callbacks: PipelineLinkCallbacks): Promise<void>;
  /** Resolves once the service has acknowledged the recording. */
  startRecording(language?: string): Promise<unknown>;
  sendAudio(wav: ArrayBuffer): void;
  finishRecording(kind: RecordKind): Promise<string>;
}

export interface CaptureStartOptions extends PipelineLinkCallbacks {
  language?: string;
  /** Absent: the default microphone. */
  deviceId?: string | null;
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
    capture.onAudioData((wav) => link.sendAudio(wav));
    if (onAudioLevel) capture.onAudioLevel(onAudioLevel);
    if (onError) capture.onError(onError);
    if (onWarning) capture.onWarning?.(onWarning);
    await (deviceId ? capture.start(deviceId) : capture.start());
  };
}

/** Stops the microphone first, so that the link drains everything it captured. */
export function finishCapturePipeline(capture: AudioCapture, link: PipelineLink) {
  return async (kind: RecordKind = "voice_dictation"): Promise<string> => {
    await capture.stop();
    return link.finishRecording(kind);
  };
}
