import { isDesktopShell } from "../shared/platform";
import {
  type AudioCapture,
  type AudioErrorCallback,
  CaptureCallbacks,
  type ChannelLevels,
  systemAudioError,
} from "./capture";
import { nativeDeviceName } from "./device-name";
import { shellLink, type Unlisten } from "./shell-link";
import { base64ToArrayBuffer } from "./web-audio";

export const NATIVE_FIRST_CHUNK_DEADLINE_MS = 2_500;
export const NATIVE_STALL_LIMIT_MS = 4_000;
export const NATIVE_STALL_CHECK_MS = 1_500;

export const NATIVE_TEXTS = {
  desktopOnly: "La capture native est réservée à l’application desktop.",
  noSound:
    "Aucun son capté par le microphone (capture native). Vérifiez qu’il n’est pas coupé, qu’aucune autre application ne le monopolise, et qu’Orvane a bien l’autorisation Micro dans les réglages système.",
  stalled:
    "La capture du micro s’est interrompue pendant la dictée. Vérifiez le branchement du micro puis réessayez.",
} as const;

type LevelPayload = Record<string, unknown> | null | undefined;

function numberOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

/** The level and channel levels of a `native-audio-level` payload, older key names included. */
export function readNativeLevels(payload: LevelPayload): ChannelLevels & { level: number } {
  const p = payload ?? {};
  const level = numberOr(p.level, 0);
  return {
    level,
    mic: numberOr(p.micLevel, numberOr(p.mic_level, level)),
    system: numberOr(p.sysLevel, numberOr(p.sys_level, 0)),
  };
}

function messageOf(payload: unknown): string {
  const message = (payload as { message?: unknown } | null)?.message;
  return typeof message === "string" ? message : String(message ?? "");
}

/** Drives the native pipeline through its commands and events. */
export class NativeAudioCapture extends CaptureCallbacks implements AudioCapture {
  #warningCallback: AudioErrorCallback | null = null;
  #paused = false;
  #capturing = false;
  #framesReceived = 0;
  #lastFrameAt = 0;
  #generation = 0;
  #watchdog: ReturnType<typeof setTimeout> | null = null;
  #stallTimer: ReturnType<typeof setInterval> | null = null;
  #unsubs: Unlisten[] = [];

  onWarning(callback: AudioErrorCallback): void {
    this.#warningCallback = callback;
  }

  async start(deviceId?: string | null, captureSystemAudio?: boolean): Promise<void> {
    if (!isDesktopShell()) throw new Error(NATIVE_TEXTS.desktopOnly);
    this.#removeListeners();
    const g = ++this.#generation;
    this.#framesReceived = 0;
    this.#lastFrameAt = 0;
    this.#paused = false;
    const shell = await shellLink();
    const current = () => this.#generation === g;
    // Until our start has answered, the events belong to another window's capture.
    let answered = false;

    const handlers: Array<[string, (payload: unknown) => void]> = [
      [
        "native-audio-chunk",
        (payload) => {
          if (this.#paused) return;
          const wav = (payload as { wavBase64?: unknown } | null)?.wavBase64;
          let bytes: ArrayBuffer;
          try {
            if (typeof wav !== "string") throw new TypeError("wavBase64");
            bytes = base64ToArrayBuffer(wav);
          } catch {
            console.warn("[audio] bloc audio natif illisible, ignoré");
            return;
          }
          this.#framesReceived += 1;
          this.#lastFrameAt = Date.now();
          this.dataCallback?.(bytes);
        },
      ],
      [
        "native-audio-level",
        (payload) => {
          if (this.#paused) return;
          const { level, mic, system } = readNativeLevels(payload as LevelPayload);
          this.levelCallback?.(level, { mic, system });
        },
      ],
      ["native-audio-error", (payload) => this.errorCallback?.(new Error(messageOf(payload)))],
      [
        "native-audio-warning",
        (payload) => this.errorCallback?.(systemAudioError(messageOf(payload))),
      ],
      [
        "native-audio-dropped",
        (payload) => {
          console.warn(
            `[audio] ${String((payload as { dropped?: unknown } | null)?.dropped)} bloc(s) audio natif(s) perdu(s)`,
          );
          this.#warningCallback?.(new Error(messageOf(payload)));
        },
      ],
    ];
    // Side by side: each is a round trip to the shell, and the microphone waits for them all.
    const [deviceName] = await Promise.all([
      nativeDeviceName(deviceId),
      ...handlers.map(async ([event, handle]) => {
        const unlisten = await shell.listen(event, (payload) => {
          if (answered && current()) handle(payload);
        });
        // A stop or a new start came while listening: this listener is already stale.
        if (current()) this.#unsubs.push(unlisten);
        else unlisten();
      }),
    ]);
    // Stopped meanwhile: its stop_native_capture has gone already, so a start sent now would
    // leave the microphone open with nobody to close it.
    if (!current()) return;
    await shell.invoke("start_native_capture", {
      deviceName,
      captureSystemAudio: captureSystemAudio ?? false,
    });
    answered = true;
    if (!current()) return;
    this.#capturing = true;
    this.#armTimers(g);
    console.info("[audio] capture NATIVE démarrée (indépendante de Chrome / focus)");
  }

  async stop(): Promise<void> {
    this.#capturing = false;
    this.#paused = false;
    this.#clearTimers();
    if (isDesktopShell()) {
      try {
        await (await shellLink()).invoke("stop_native_capture");
      } catch (error) {
        console.warn("[audio] stop_native_capture KO", error);
      }
    }
    this.#generation += 1;
    this.#removeListeners();
  }

  pause(): void {
    this.#paused = true;
    this.#send("pause_native_capture");
  }

  resume(): void {
    this.#paused = false;
    this.#lastFrameAt = Date.now();
    this.#send("resume_native_capture");
  }

  isCapturing(): boolean {
    return this.#capturing && !this.#paused;
  }

  #send(command: string): void {
    shellLink()
      .then((shell) => shell.invoke(command))
      .catch(() => {});
  }

  #armTimers(g: number): void {
    this.#clearTimers();
    const live = () => this.#generation === g && !this.#paused;
    this.#watchdog = setTimeout(() => {
      if (live() && this.#framesReceived === 0)
        this.errorCallback?.(new Error(NATIVE_TEXTS.noSound));
    }, NATIVE_FIRST_CHUNK_DEADLINE_MS);
    this.#stallTimer = setInterval(() => {
      if (
        live() &&
        this.#framesReceived > 0 &&
        this.#lastFrameAt > 0 &&
        Date.now() - this.#lastFrameAt >= NATIVE_STALL_LIMIT_MS
      )
        this.errorCallback?.(new Error(NATIVE_TEXTS.stalled));
    }, NATIVE_STALL_CHECK_MS);
  }

  #clearTimers(): void {
    if (this.#watchdog !== null) clearTimeout(this.#watchdog);
    if (this.#stallTimer !== null) clearInterval(this.#stallTimer);
    this.#watchdog = null;
    this.#stallTimer = null;
  }

  #removeListeners(): void {
    for (const unlisten of this.#unsubs.splice(0)) unlisten();
  }
}
