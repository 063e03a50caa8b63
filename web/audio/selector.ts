import { isDesktopShell } from "../shell";
import { createBrowserAudioCapture } from "./browser-capture";
import {
  type AudioCapture,
  type AudioDataCallback,
  type AudioErrorCallback,
  type AudioLevelCallback,
  errorMessage,
} from "./capture";
import { NativeAudioCapture } from "./native-capture";

export interface CaptureFactories {
  native: () => AudioCapture;
  browser: () => AudioCapture;
}

const defaultFactories: CaptureFactories = {
  native: () => new NativeAudioCapture(),
  browser: () => createBrowserAudioCapture(),
};

/**
 * The capture the recorders hold: native inside the desktop application, the page's own
 * capture when the native start fails and everywhere else.
 */
export class AudioCaptureSelector implements AudioCapture {
  #active: AudioCapture | null = null;
  #dataCallback: AudioDataCallback | null = null;
  #levelCallback: AudioLevelCallback | null = null;
  #errorCallback: AudioErrorCallback | null = null;
  #warningCallback: AudioErrorCallback | null = null;
  readonly #factories: CaptureFactories;

  constructor(factories: Partial<CaptureFactories> = {}) {
    this.#factories = { ...defaultFactories, ...factories };
  }

  async start(deviceId?: string | null, captureSystemAudio?: boolean): Promise<void> {
    await this.stop();
    if (isDesktopShell()) {
      const native = this.#hand(this.#factories.native());
      try {
        await native.start(deviceId, captureSystemAudio);
        this.#active = native;
        return;
      } catch (error) {
        console.warn(
          "[audio] capture native indisponible, bascule WebAudio —",
          errorMessage(error),
        );
        await native.stop().catch(() => {});
      }
    }
    const browser = this.#hand(this.#factories.browser());
    await browser.start(deviceId, captureSystemAudio);
    this.#active = browser;
  }

  async stop(): Promise<void> {
    const active = this.#active;
    this.#active = null;
    await active?.stop();
  }

  pause(): void {
    this.#active?.pause();
  }

  resume(): void {
    this.#active?.resume();
  }

  onAudioData(callback: AudioDataCallback): void {
    this.#dataCallback = callback;
    this.#active?.onAudioData(callback);
  }

  onAudioLevel(callback: AudioLevelCallback): void {
    this.#levelCallback = callback;
    this.#active?.onAudioLevel(callback);
  }

  onError(callback: AudioErrorCallback): void {
    this.#errorCallback = callback;
    this.#active?.onError(callback);
  }

  onWarning(callback: AudioErrorCallback): void {
    this.#warningCallback = callback;
    this.#active?.onWarning?.(callback);
  }

  isCapturing(): boolean {
    return this.#active?.isCapturing() ?? false;
  }

  #hand(capture: AudioCapture): AudioCapture {
    if (this.#dataCallback) capture.onAudioData(this.#dataCallback);
    if (this.#levelCallback) capture.onAudioLevel(this.#levelCallback);
    if (this.#errorCallback) capture.onError(this.#errorCallback);
    if (this.#warningCallback) capture.onWarning?.(this.#warningCallback);
    return capture;
  }
}
