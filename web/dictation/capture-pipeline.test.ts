import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AudioCaptureSelector, bytesToBase64, encodeWav } from "../audio";
import { installFakeBridge } from "../shared/shell-client/testing";
import { finishCapturePipeline, startCapturePipeline, type PipelineLink } from "./capture-pipeline";
import type { LinkCallbacks, RecordKind } from "./transcription-link";

type Bridge = ReturnType<typeof installFakeBridge>;

/** A link whose service answers when the test says so; `steps` interleaves with the bridge's calls. */
function scriptedLink(steps: string[]) {
  let confirm!: () => void;
  let refuse!: (error: Error) => void;
  const link = {
    callbacks: null as LinkCallbacks | null,
    sent: [] as number[][],
    connectError: null as Error | null,
    finishError: null as Error | null,
    connect: vi.fn(async (callbacks: LinkCallbacks) => {
      steps.push("connect");
      link.callbacks = callbacks;
      if (link.connectError) throw link.connectError;
    }),
    startRecording: vi.fn((language?: string) => {
      steps.push(`startRecording ${language}`);
      return new Promise<void>((resolve, reject) => {
        confirm = resolve;
        refuse = reject;
      });
    }),
    sendAudio: vi.fn((wav: ArrayBuffer) => {
      link.sent.push(Array.from(new Int16Array(wav.slice(44))));
    }),
    finishRecording: vi.fn(async (kind: RecordKind) => {
      steps.push(`finishRecording ${kind}`);
      if (link.finishError) throw link.finishError;
      return "Compte rendu dicté.";
    }),
    recordingStarted: () => confirm(),
    startRefused: (error: Error) => refuse(error),
  };
  return link satisfies PipelineLink;
}

/** Lets every pending promise of the page run. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("capture pipeline", () => {
  let bridge: Bridge;
  let steps: string[];
  let capture: AudioCaptureSelector;
  let link: ReturnType<typeof scriptedLink>;

  beforeEach(() => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    steps = [];
    bridge = installFakeBridge();
    for (const command of ["start_native_capture", "stop_native_capture"])
      bridge.on(command, () => {
        steps.push(command);
        return null;
      });
    Object.defineProperty(navigator, "mediaDevices", {
      configurable: true,
      value: { enumerateDevices: async () => [] },
    });
    capture = new AudioCaptureSelector();
    link = scriptedLink(steps);
  });

  /** A pipeline started with the service's acknowledgement. */
  async function recording() {
    const started = startCapturePipeline(capture, link)();
    await settle();
    link.recordingStarted();
    await started;
  }

  afterEach(async () => {
    await capture.stop();
    bridge.remove();
    vi.restoreAllMocks();
  });

  it("starts the microphone only once the service has acknowledged the recording, then routes its chunks", async () => {
    const callbacks = {
      onPartial: vi.fn(),
      onError: vi.fn(),
      onConnectionStatus: vi.fn(),
      onWarning: vi.fn(),
      onRecordingLimit: vi.fn(),
    };
    const levels: number[] = [];
    const started = startCapturePipeline(
      capture,
      link,
    )({ language: "fr-FR", onAudioLevel: (level) => levels.push(level), ...callbacks });
    await settle();
    expect(steps).toEqual(["connect", "startRecording fr-FR"]);
    expect(link.callbacks).toEqual(callbacks);

    link.recordingStarted();
    await started;
    expect(steps).toEqual(["connect", "startRecording fr-FR", "start_native_capture"]);

    bridge.deliver("native-audio-chunk", {
      wavBase64: bytesToBase64(encodeWav([0.5, -0.5], 16_000)),
    });
    bridge.deliver("native-audio-level", { level: 0.25 });
    bridge.deliver("native-audio-error", { message: "micro débranché" });
    expect(link.sent).toEqual([[16383, -16384]]);
    expect(levels).toEqual([0.25]);
    expect(callbacks.onError).toHaveBeenCalledWith(new Error("micro débranché"));
  });

  it.each([
    ["connect fails", (l: typeof link, e: Error) => (l.connectError = e)],
    [
      "the service refuses the start",
      (l: typeof link, e: Error) => void settle().then(() => l.startRefused(e)),
    ],
  ])(
    "leaves the capture untouched when %s, and passes the failure on as it is",
    async (_name, fail) => {
      const failure = new Error("Service de dictée injoignable, réessayez");
      fail(link, failure);
      await expect(startCapturePipeline(capture, link)({ deviceId: "a1b2" })).rejects.toBe(failure);
      expect(bridge.calls).toEqual([]);
      expect(bridge.listenerCount()).toBe(0);
      expect(capture.isCapturing()).toBe(false);
    },
  );

  it.each([
    ["without a kind", undefined, "voice_dictation"],
    ["for an assistant request", "assistant", "assistant"],
    ["for an ambient consultation", "ambient_transcription", "ambient_transcription"],
  ] as const)(
    "stops the microphone before the link drains %s, asking for %s",
    async (_name, kind, asked) => {
      await recording();
      steps.length = 0;
      await expect(finishCapturePipeline(capture, link)(kind)).resolves.toBe("Compte rendu dicté.");
      expect(steps).toEqual(["stop_native_capture", `finishRecording ${asked}`]);
    },
  );

  it("passes a failed transcription on as it is, the microphone stopped", async () => {
    await recording();
    link.finishError = new Error("Échec de la transcription");
    await expect(finishCapturePipeline(capture, link)()).rejects.toBe(link.finishError);
    expect(capture.isCapturing()).toBe(false);
  });
});
