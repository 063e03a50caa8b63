// What every recorder of the web UI holds: one interface for the native and the in-page
// captures. Chunks are complete 16 kHz mono 16-bit WAV files.

export interface ChannelLevels {
  mic: number;
  system: number;
}

export type AudioDataCallback = (wav: ArrayBuffer) => void;
export type AudioLevelCallback = (level: number, channels?: ChannelLevels) => void;
export type AudioErrorCallback = (error: Error) => void;

export interface AudioCapture {
  /** Resolves once the capture runs; absent deviceId: the default microphone. */
  start(deviceId?: string | null, captureSystemAudio?: boolean): Promise<void>;
  stop(): Promise<void>;
  pause(): void;
  resume(): void;
  onAudioData(callback: AudioDataCallback): void;
  onAudioLevel(callback: AudioLevelCallback): void;
  onError(callback: AudioErrorCallback): void;
  /** Non-fatal notices; only the native capture has them. */
  onWarning?(callback: AudioErrorCallback): void;
  isCapturing(): boolean;
}

/** The stored callbacks of a capture: set once, they serve every later start. */
export abstract class CaptureCallbacks {
  protected dataCallback: AudioDataCallback | null = null;
  protected levelCallback: AudioLevelCallback | null = null;
  protected errorCallback: AudioErrorCallback | null = null;

  onAudioData(callback: AudioDataCallback): void {
    this.dataCallback = callback;
  }
  onAudioLevel(callback: AudioLevelCallback): void {
    this.levelCallback = callback;
  }
  onError(callback: AudioErrorCallback): void {
    this.errorCallback = callback;
  }
}

/** The name an error carries when only the computer's sound is missing. */
export const SYSTEM_AUDIO_UNAVAILABLE = "SystemAudioUnavailable";

export function systemAudioError(message: string): Error {
  const error = new Error(message);
  error.name = SYSTEM_AUDIO_UNAVAILABLE;
  return error;
}

export function errorMessage(error: unknown): unknown {
  return error instanceof Error ? error.message : error;
}
