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

  it("starts the microphone at once, keeps its blocks until recording_started, then sends them first, in order", async () => {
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
    await tick(500);
    expect([[...timeline].sort(), done]).toEqual([
      ["start_native_capture", "start_recording"],
      false,
    ]);
    // Said while the service had not yet answered.
    bridge.deliver("native-audio-chunk", nativeChunk([0.1]));
    bridge.deliver("native-audio-level", { level: 0.25 });
    bridge.deliver("native-audio-chunk", nativeChunk([0.2]));
    await tick(4_000);
    expect(timeline).not.toContain("send_audio");

    server.last().deliver({ type: "recording_started", data: { session_id: "rec-9" } });
    await started;
    bridge.deliver("native-audio-chunk", nativeChunk([0.3]));
    bridge.deliver("native-audio-error", { message: "micro débranché" });
    await tick();
    const sent = server.last().sent.filter((m) => m.type === "send_audio");
    expect(sent.map((m) => [m.session_id, m.sequence_number, m.audio_data])).toEqual([
      ["rec-9", 1, nativeChunk([0.1]).wavBase64],
      ["rec-9", 2, nativeChunk([0.2]).wavBase64],
      ["rec-9", 3, nativeChunk([0.3]).wavBase64],
    ]);
    expect(levels).toEqual([0.25]);
    expect(callbacks.onError).toHaveBeenCalledWith(new Error("micro débranché"));
    // The link took the caller's callbacks: the service's texts reach them.
    server.last().deliver({ type: "error", data: { message: "Quota dépassé" } });
    expect(callbacks.onError).toHaveBeenCalledWith(new Error("Quota dépassé"));
  });

  it("the kept blocks count toward the recording limit", async () => {
    // Chunks of 48 bytes: four fit, the fifth passes the limit.
    link = new TranscriptionLink({ ...linkOptions(server, account), maxUnackedAudioBytes: 200 });
    server.answerStart = false;
    server.acknowledge = false;
    const onRecordingLimit = vi.fn();
    const started = startCapturePipeline(capture, link)({ onRecordingLimit });
    await tick(500);
    for (let i = 0; i < 5; i++) bridge.deliver("native-audio-chunk", nativeChunk([0.1, 0.2]));
    server.last().deliver({ type: "recording_started", data: { session_id: "rec-3" } });
    await started;
    expect(onRecordingLimit).toHaveBeenCalledTimes(1);
    expect(server.last().sent.filter((m) => m.type === "send_audio")).toHaveLength(4);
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
    "when %s, passes the failure on as it is and sends none of the blocks kept",
    async (_name, arrange, text) => {
      arrange();
      const failure = startCapturePipeline(
        capture,
        link,
      )({ deviceId: "a1b2" }).then(
        () => "démarré",
        (e: Error) => e.message,
      );
      await tick();
      bridge.deliver("native-audio-chunk", nativeChunk([0.1]));
      await tick(11_000);
      expect(await failure).toBe(text);
      expect(timeline.filter((t) => t === "send_audio")).toEqual([]);
      // The caller stops the microphone.
      await capture.stop();
      expect(timeline.at(-1)).toBe("stop_native_capture");
      expect(bridge.listenerCount()).toBe(0);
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
