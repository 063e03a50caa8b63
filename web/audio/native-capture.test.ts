import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { SYSTEM_AUDIO_UNAVAILABLE } from "./capture";
import { NATIVE_TEXTS, NativeAudioCapture, readNativeLevels } from "./native-capture";
import { bytesToBase64, encodeWav } from "./web-audio";

type Bridge = ReturnType<typeof installFakeBridge>;

const chunk = (samples: number[]) => ({ wavBase64: bytesToBase64(encodeWav(samples, 16_000)) });

function setInputs(devices: Array<{ deviceId: string; label: string; kind?: string }>) {
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: {
      enumerateDevices: async () => devices.map((d) => ({ kind: "audioinput", ...d })),
    },
  });
}

async function started(bridge: Bridge, deviceId?: string | null) {
  const capture = new NativeAudioCapture();
  const got = {
    data: [] as ArrayBuffer[],
    levels: [] as unknown[][],
    errors: [] as Error[],
    warnings: [] as Error[],
  };
  capture.onAudioData((wav) => got.data.push(wav));
  capture.onAudioLevel((...args) => got.levels.push(args));
  capture.onError((e) => got.errors.push(e));
  capture.onWarning((e) => got.warnings.push(e));
  await capture.start(deviceId, false);
  expect(bridge.listenerCount("native-audio-chunk")).toBe(1);
  return { capture, got };
}

describe("NativeAudioCapture", () => {
  let bridge: Bridge;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    bridge = installFakeBridge();
    for (const command of [
      "start_native_capture",
      "stop_native_capture",
      "pause_native_capture",
      "resume_native_capture",
    ])
      bridge.on(command, () => null);
    setInputs([
      { deviceId: "a1b2", label: "USB Audio CODEC" },
      { deviceId: "c3d4", label: "" },
    ]);
  });

  afterEach(() => {
    bridge.remove();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    ["the chosen device's label", "a1b2", "USB Audio CODEC"],
    ["null for a device without a label", "c3d4", null],
    ["null for a device no longer listed", "gone", null],
    ["null for the default device", "default", null],
    ["null without a choice", undefined, null],
  ])("sends %s as the native device name", async (_, deviceId, deviceName) => {
    await started(bridge, deviceId);
    expect(bridge.callsTo("start_native_capture")[0]!.args).toEqual({
      deviceName,
      captureSystemAudio: false,
    });
  });

  it("hands chunks, levels, errors, warnings and lost blocks to their callbacks", async () => {
    const { got } = await started(bridge);
    bridge.deliver("native-audio-chunk", chunk([0.5, -0.5]));
    bridge.deliver("native-audio-chunk", { wavBase64: "%%% not base64" });
    bridge.deliver("native-audio-chunk", {});
    bridge.deliver("native-audio-level", { level: 0.4, micLevel: 0.3, sysLevel: 0.2 });
    bridge.deliver("native-audio-error", { message: "Le microphone s’est interrompu (x)." });
    bridge.deliver("native-audio-warning", { message: "Le son de l’ordinateur n’arrive pas." });
    bridge.deliver("native-audio-dropped", { dropped: 8, message: "L’ordinateur est surchargé" });

    expect(got.data).toHaveLength(1);
    expect(new DataView(got.data[0]!).getInt16(44, true)).toBe(16383);
    expect(got.levels).toEqual([[0.4, { mic: 0.3, system: 0.2 }]]);
    expect(got.errors.map((e) => [e.name, e.message])).toEqual([
      ["Error", "Le microphone s’est interrompu (x)."],
      [SYSTEM_AUDIO_UNAVAILABLE, "Le son de l’ordinateur n’arrive pas."],
    ]);
    expect(got.warnings.map((e) => e.message)).toEqual(["L’ordinateur est surchargé"]);
    expect(console.warn).toHaveBeenCalledWith("[audio] 8 bloc(s) audio natif(s) perdu(s)");
  });

  it("reports a capture that never delivers after 2.5 s, once", async () => {
    const { got } = await started(bridge);
    vi.advanceTimersByTime(2_499);
    expect(got.errors).toEqual([]);
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(10_000);
    expect(got.errors.map((e) => e.message)).toEqual([NATIVE_TEXTS.noSound]);
  });

  it("reports a stall every 1.5 s once chunks stop for 4 s, until stopped", async () => {
    const { capture, got } = await started(bridge);
    bridge.deliver("native-audio-chunk", chunk([0]));
    vi.advanceTimersByTime(3_000); // 1.5 s and 3 s checks: chunk 3 s old at most
    expect(got.errors).toEqual([]);
    vi.advanceTimersByTime(1_500); // 4.5 s check
    vi.advanceTimersByTime(1_500); // 6 s check
    expect(got.errors.map((e) => e.message)).toEqual([NATIVE_TEXTS.stalled, NATIVE_TEXTS.stalled]);
    await capture.stop();
    vi.advanceTimersByTime(10_000);
    expect(got.errors).toHaveLength(2);
  });

  it("drops everything while paused, never times out then, and restarts the stall clock on resume", async () => {
    const { capture, got } = await started(bridge);
    capture.pause();
    expect(capture.isCapturing()).toBe(false);
    bridge.deliver("native-audio-chunk", chunk([0]));
    bridge.deliver("native-audio-level", { level: 1 });
    vi.advanceTimersByTime(20_000);
    expect([got.data, got.levels, got.errors]).toEqual([[], [], []]);
    capture.resume();
    bridge.deliver("native-audio-chunk", chunk([0]));
    vi.advanceTimersByTime(3_000);
    expect(got.errors).toEqual([]);
    await vi.advanceTimersByTimeAsync(0); // the commands go out without being awaited
    expect(bridge.callsTo("pause_native_capture")).toHaveLength(1);
    expect(bridge.callsTo("resume_native_capture")).toHaveLength(1);
  });

  it("ignores events that come before its start has answered: another window's capture", async () => {
    bridge.on("start_native_capture", () => {
      bridge.deliver("native-audio-chunk", chunk([0.5]));
      bridge.deliver("native-audio-level", { level: 0.9 });
      bridge.deliver("native-audio-error", { message: "La capture de l’autre fenêtre" });
      return null;
    });
    const { got } = await started(bridge);
    bridge.deliver("native-audio-chunk", chunk([0.25]));
    expect([got.data.length, got.levels, got.errors]).toEqual([1, [], []]);
  });

  it("ignores events that come after its stop", async () => {
    const { capture, got } = await started(bridge);
    await capture.stop();
    bridge.deliver("native-audio-chunk", chunk([0]));
    bridge.deliver("native-audio-error", { message: "late" });
    expect([got.data, got.errors]).toEqual([[], []]);
    expect(bridge.listenerCount()).toBe(0);
    expect(bridge.callsTo("stop_native_capture")).toHaveLength(1);
  });

  it("never sends its start after a stop that came while it was starting", async () => {
    const capture = new NativeAudioCapture();
    const starting = capture.start("a1b2", false);
    await capture.stop();
    await starting;
    expect(bridge.callsTo("start_native_capture")).toHaveLength(0);
    expect(bridge.callsTo("stop_native_capture")).toHaveLength(1);
    expect(bridge.listenerCount()).toBe(0);
    expect(capture.isCapturing()).toBe(false);
  });

  it("rejects with the command's error text, and a failing stop is only logged", async () => {
    bridge.on("start_native_capture", () => {
      throw "Aucun microphone détecté.";
    });
    bridge.on("stop_native_capture", () => {
      throw "poisoned";
    });
    const capture = new NativeAudioCapture();
    await expect(capture.start(null, true)).rejects.toBe("Aucun microphone détecté.");
    expect(bridge.callsTo("start_native_capture")[0]!.args).toEqual({
      deviceName: null,
      captureSystemAudio: true,
    });
    await expect(capture.stop()).resolves.toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith("[audio] stop_native_capture KO", "poisoned");
    expect(bridge.listenerCount()).toBe(0);
  });

  it("is refused outside the desktop application", async () => {
    bridge.remove();
    await expect(new NativeAudioCapture().start()).rejects.toThrow(NATIVE_TEXTS.desktopOnly);
  });
});

describe("readNativeLevels", () => {
  it.each([
    [{ level: 0.5 }, { level: 0.5, mic: 0.5, system: 0 }],
    [
      { level: 0.5, mic_level: 0.2, sys_level: 0.1 },
      { level: 0.5, mic: 0.2, system: 0.1 },
    ],
    [
      { level: 0.5, micLevel: null, mic_level: 0.3, sysLevel: 0.4 },
      { level: 0.5, mic: 0.3, system: 0.4 },
    ],
    [{}, { level: 0, mic: 0, system: 0 }],
    [null, { level: 0, mic: 0, system: 0 }],
  ])("reads %j", (payload, levels) => {
    expect(readNativeLevels(payload)).toEqual(levels);
  });
});
