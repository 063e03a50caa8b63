import { isDesktopShell } from "../shared/platform";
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

// The native pipeline serves one recorder per page: the selector holding it, or reserving it
// while its start runs. The others record through the page's own capture meanwhile.
let nativeHolder: symbol | null = null;

/**
 * The capture the recorders hold: native inside the desktop application, the page's own
 * capture when the native start fails and everywhere else.
 */
export class AudioCaptureSelector implements AudioCapture {
  readonly #id = Symbol("capture selector");
  #active: AudioCapture | null = null;
  #activeIsNative = false;
  // Bumped by every start and stop, so a start still under way learns that it was called off.
  #generation = 0;
  // Starts run one after another. The native pipeline is one per application: an older
  // capture's stop sent after a newer capture's start would end the newer one.
  #startsDone: Promise<void> = Promise.resolve();
  #dataCallback: AudioDataCallback | null = null;
  #levelCallback: AudioLevelCallback | null = null;
  #errorCallback: AudioErrorCallback | null = null;
  #warningCallback: AudioErrorCallback | null = null;
  readonly #factories: CaptureFactories;

  constructor(factories: Partial<CaptureFactories> = {}) {
    this.#factories = { ...defaultFactories, ...factories };
  }

  async start(deviceId?: string | null, captureSystemAudio?: boolean): Promise<void> {
    const generation = ++this.#generation;
    const run = this.#startsDone.then(() => this.#start(generation, deviceId, captureSystemAudio));
    this.#startsDone = run.catch(() => {});
    return run;
  }

  async #start(
    generation: number,
    deviceId?: string | null,
    captureSystemAudio?: boolean,
  ): Promise<void> {
    if (this.#generation !== generation) return;
    await this.#release();
    if (this.#generation !== generation) return;
    if (isDesktopShell() && nativeHolder === null) {
      nativeHolder = this.#id;
      const native = this.#hand(this.#factories.native());
      try {
        await native.start(deviceId, captureSystemAudio);
        if (await this.#adopt(native, generation)) this.#activeIsNative = true;
        else if (nativeHolder === this.#id) nativeHolder = null;
        return;
      } catch (error) {
        await native.stop().catch(() => {});
        if (nativeHolder === this.#id) nativeHolder = null;
        if (this.#generation !== generation) return;
        console.warn(
          "[audio] capture native indisponible, bascule WebAudio —",
          errorMessage(error),
        );
      }
    }
    const browser = this.#hand(this.#factories.browser());
    await browser.start(deviceId, captureSystemAudio);
    await this.#adopt(browser, generation);
  }

  async stop(): Promise<void> {
    this.#generation += 1;
    await this.#release();
  }

  async #release(): Promise<void> {
    const active = this.#active;
    const wasNative = this.#activeIsNative;
    this.#active = null;
    this.#activeIsNative = false;
    await active?.stop();
    if (wasNative && nativeHolder === this.#id) nativeHolder = null;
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

  /** A capture whose start ended after a stop or a newer start is stopped instead of kept. */
  async #adopt(capture: AudioCapture, generation: number): Promise<boolean> {
    if (this.#generation === generation) {
      this.#active = capture;
      return true;
    }
    await capture.stop();
    return false;
  }

  #hand(capture: AudioCapture): AudioCapture {
    if (this.#dataCallback) capture.onAudioData(this.#dataCallback);
    if (this.#levelCallback) capture.onAudioLevel(this.#levelCallback);
    if (this.#errorCallback) capture.onError(this.#errorCallback);
    if (this.#warningCallback) capture.onWarning?.(this.#warningCallback);
    return capture;
  }
}
