import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AudioCaptureSelector, bytesToBase64, encodeWav } from "../audio";
import { installFakeBridge } from "../shared/shell-client/testing";
import { finishCapturePipeline, startCapturePipeline } from "./capture-pipeline";
import { FakeAccount, FakeVoiceServer, linkOptions } from "./testing/fake-voice-server";
import { LINK_TEXTS } from "./texts";
import { TranscriptionLink } from "./transcription-link";

type Bridge = ReturnType<typeof installFakeBridge>;

const tick = (ms = 0) => vi.advanceTimersByTimeAsync(ms);
const nativeChunk = (samples: number[]) => ({
  wavBase64: bytesToBase64(encodeWav(samples, 16_000)),
});

describe("capture pipeline", () => {
  let bridge: Bridge;
  let server: FakeVoiceServer;
  let account: FakeAccount;
  let link: TranscriptionLink;
  let capture: AudioCaptureSelector;
  /** The dictation socket's messages and the capture commands, in the order they went out. */
  let timeline: string[];

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    timeline = [];
    bridge = installFakeBridge();
    for (const command of ["start_native_capture", "stop_native_capture"])
      bridge.on(command, () => {
        timeline.push(command);
        return null;
      });
    Object.defineProperty(navigator, "mediaDevices", {
      configurable: true,
      value: { enumerateDevices: async () => [] },
    });
    server = new FakeVoiceServer();
    account = new FakeAccount();
    const handle = server.handle.bind(server);
    server.handle = (socket, message) => {
      timeline.push(String(message.type));
      handle(socket, message);
    };
    link = new TranscriptionLink(linkOptions(server, account));
    capture = new AudioCaptureSelector();
  });

  afterEach(async () => {
    await capture.stop();
    link.disconnect();
    bridge.remove();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  /** A pipeline started and acknowledged by the service. */
  async function recording() {
    const started = startCapturePipeline(capture, link)();
    await tick();
    await started;
    bridge.deliver("native-audio-chunk", nativeChunk([0.1, 0.2]));
    await tick();
    timeline.length = 0;
  }

  it("starts the microphone only once the service has acknowledged the recording, then routes its chunks", async () => {
    server.answerStart = false;
    const callbacks = {
      onPartial: vi.fn(),
      onError: vi.fn(),
      onConnectionStatus: vi.fn(),
      onWarning: vi.fn(),
      onRecordingLimit: vi.fn(),
    };
    const levels: number[] = [];
    let done = false;
    const started = startCapturePipeline(
      capture,
      link,
    )({ language: "fr-FR", onAudioLevel: (level) => levels.push(level), ...callbacks }).then(
      () => (done = true),
    );
    await tick(5_000);
    expect([timeline, done]).toEqual([["start_recording"], false]);

    server.last().deliver({ type: "recording_started", data: { session_id: "rec-9" } });
    await started;
    expect(timeline).toEqual(["start_recording", "start_native_capture"]);

    bridge.deliver("native-audio-chunk", nativeChunk([0.5, -0.5]));
    bridge.deliver("native-audio-level", { level: 0.25 });
    bridge.deliver("native-audio-error", { message: "micro débranché" });
    await tick();
    const sent = server.last().sent.filter((m) => m.type === "send_audio");
    expect(sent).toMatchObject([
      { session_id: "rec-9", sequence_number: 1, audio_data: nativeChunk([0.5, -0.5]).wavBase64 },
    ]);
    expect(levels).toEqual([0.25]);
    expect(callbacks.onError).toHaveBeenCalledWith(new Error("micro débranché"));
    // The link took the caller's callbacks: the service's texts reach them.
    server.last().deliver({ type: "error", data: { message: "Quota dépassé" } });
    expect(callbacks.onError).toHaveBeenCalledWith(new Error("Quota dépassé"));
  });

  it.each([
    [
      "connect fails",
      () => {
        account.accessToken = null;
      },
      LINK_TEXTS.authMissing,
    ],
    [
      "the service never confirms the start",
      () => {
        server.answerStart = false;
      },
      LINK_TEXTS.startNotConfirmed,
    ],
  ])(
    "leaves the capture untouched when %s, and passes the failure on as it is",
    async (_name, arrange, text) => {
      arrange();
      const failure = startCapturePipeline(
        capture,
        link,
      )({ deviceId: "a1b2" }).then(
        () => "démarré",
        (e: Error) => e.message,
      );
      await tick(11_000);
      expect(await failure).toBe(text);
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
    "stops the microphone before the link stops, and asks for the transcription %s",
    async (_name, kind, mode) => {
      await recording();
      server.transcript = "Compte rendu dicté.";
      const finished = finishCapturePipeline(capture, link)(kind);
      await tick();
      await expect(finished).resolves.toBe("Compte rendu dicté.");
      expect(timeline).toEqual(["stop_native_capture", "stop_recording", "start_transcription"]);
      expect(server.last().sent.at(-1)).toMatchObject({ type: "start_transcription", mode });
    },
  );

  it("passes a failed transcription on as it is, the microphone stopped", async () => {
    await recording();
    const serve = server.handle;
    server.handle = (socket, message) => {
      if (message.type !== "start_transcription") return serve(socket, message);
      queueMicrotask(() =>
        socket.deliver({
          type: "transcription_failed",
          data: { error_message: "Moteur en panne" },
        }),
      );
    };
    const failure = finishCapturePipeline(capture, link)().then(
      () => "transcrit",
      (e: Error) => e.message,
    );
    await tick(20_000);
    expect(await failure).toBe("Moteur en panne");
    expect(capture.isCapturing()).toBe(false);
  });
});
