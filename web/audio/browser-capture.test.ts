import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BROWSER_TEXTS, BrowserAudioCapture, type BrowserAudioEnv } from "./browser-capture";

// A scripted page: each getUserMedia call opens a stream whose track records its stop, and
// the worklet node lets the test post frames as the audio thread would.
class FakeTrack {
  stopped = false;
  onended: (() => void) | null = null;
  onmute: (() => void) | null = null;
  onunmute: (() => void) | null = null;
  constructor(readonly label: string) {}
  readonly muted = false;
  readonly enabled = true;
  get readyState() {
    return this.stopped ? "ended" : "live";
  }
  getSettings() {
    return {};
  }
  stop() {
    this.stopped = true;
  }
}

function fakeStream(label: string) {
  const track = new FakeTrack(label);
  return {
    track,
    stream: {
      getAudioTracks: () => [track],
      getVideoTracks: () => [],
      getTracks: () => [track],
    } as unknown as MediaStream,
  };
}

const node = () => ({ connect: vi.fn(), disconnect: vi.fn() });

function scriptedPage() {
  const opened: Array<{ constraints: MediaStreamConstraints; track: FakeTrack }> = [];
  const ports: Array<{ onmessage: ((m: MessageEvent<Float32Array>) => void) | null }> = [];
  const contexts: Array<{ closed: boolean }> = [];
  let failOpen: Error | null = null;
  let hold: Promise<void> | null = null;
  const env: BrowserAudioEnv = {
    mediaDevices: () =>
      ({
        getUserMedia: async (constraints: MediaStreamConstraints) => {
          if (hold) await hold;
          if (failOpen) throw failOpen;
          const audio = constraints.audio as MediaTrackConstraints;
          const { stream, track } = fakeStream(audio.deviceId ? "Micro choisi" : "Défaut");
          opened.push({ constraints, track });
          return stream;
        },
      }) as unknown as MediaDevices,
    createAudioContext: () => {
      const record = { closed: false };
      contexts.push(record);
      return {
        state: "running",
        sampleRate: 16_000,
        destination: {},
        onstatechange: null,
        resume: async () => {},
        close: async () => {
          record.closed = true;
        },
        audioWorklet: { addModule: async () => {} },
        createMediaStreamSource: () => node(),
        createOscillator: () => ({
          ...node(),
          frequency: { value: 0 },
          start: vi.fn(),
          stop: vi.fn(),
        }),
        createGain: () => ({ ...node(), gain: { value: 1 } }),
      } as unknown as AudioContext;
    },
    createWorkletNode: () => {
      const port = { onmessage: null };
      ports.push(port);
      return { ...node(), port } as unknown as AudioWorkletNode;
    },
    workletUrl: () => "/pcm-recorder.worklet.js",
  };
  return {
    env,
    opened,
    contexts,
    failNextOpens: (error: Error) => (failOpen = error),
    /** Later opens wait, as behind a permission prompt, until the returned function runs. */
    holdOpens: () => {
      let release = () => {};
      hold = new Promise<void>((resolve) => (release = resolve));
      return () => {
        hold = null;
        release();
      };
    },
    /** One frame from the audio thread of the newest graph. */
    frame: (samples = new Float32Array(4_096).fill(0.25)) =>
      ports.at(-1)!.onmessage?.({ data: samples } as MessageEvent<Float32Array>),
  };
}

describe("BrowserAudioCapture", () => {
  let page: ReturnType<typeof scriptedPage>;
  let capture: BrowserAudioCapture;
  let got: { chunks: ArrayBuffer[]; levels: number[]; errors: string[] };

  beforeEach(() => {
    vi.useFakeTimers();
    for (const level of ["info", "warn", "error"] as const)
      vi.spyOn(console, level).mockImplementation(() => {});
    page = scriptedPage();
    capture = new BrowserAudioCapture(page.env);
    got = { chunks: [], levels: [], errors: [] };
    capture.onAudioData((wav) => got.chunks.push(wav));
    capture.onAudioLevel((level) => got.levels.push(level));
    capture.onError((e) => got.errors.push(e.message));
  });

  afterEach(async () => {
    await capture.stop();
    expect(vi.getTimerCount()).toBe(0);
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("turns worklet frames into 16 kHz WAV chunks and levels", async () => {
    await capture.start(null, false);
    page.frame();
    expect(got.chunks).toHaveLength(1);
    const header = new DataView(got.chunks[0]!);
    expect(header.getUint32(24, true)).toBe(16_000);
    expect(got.chunks[0]!.byteLength).toBe(44 + 4_096 * 2);
    expect(got.levels[0]).toBeGreaterThan(0);
    expect(capture.isCapturing()).toBe(true);
  });

  it("moves a silent chosen microphone to the default one, then reports no sound once", async () => {
    await capture.start("usb-mic", false);
    await vi.advanceTimersByTimeAsync(2_499);
    expect(page.opened).toHaveLength(1);

    await vi.advanceTimersByTimeAsync(1);
    expect(page.opened).toHaveLength(2);
    expect(page.opened[0]!.track.stopped).toBe(true);
    expect((page.opened[1]!.constraints.audio as MediaTrackConstraints).deviceId).toBeUndefined();
    expect(got.errors).toEqual([]);

    await vi.advanceTimersByTimeAsync(2_500);
    expect(got.errors).toEqual([BROWSER_TEXTS.noSound]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(got.errors).toHaveLength(1);
  });

  it("reports no sound at once when the default microphone is the silent one", async () => {
    await capture.start(null, false);
    await vi.advanceTimersByTimeAsync(2_500);
    expect(page.opened).toHaveLength(1);
    expect(got.errors).toEqual([BROWSER_TEXTS.noSound]);
  });

  it("says so when the move to the default microphone fails", async () => {
    await capture.start("usb-mic", false);
    page.failNextOpens(Object.assign(new Error("refusé"), { name: "NotAllowedError" }));
    await vi.advanceTimersByTimeAsync(2_500);
    expect(got.errors).toEqual([BROWSER_TEXTS.fallbackFailed]);
  });

  it("leaves the microphone closed when stopped while it opens", async () => {
    const release = page.holdOpens();
    const starting = capture.start(null, false);
    await capture.stop();
    release();
    await starting;
    expect(page.opened).toHaveLength(1);
    expect(page.opened[0]!.track.stopped).toBe(true);
    expect(page.contexts).toHaveLength(0);
    expect(capture.isCapturing()).toBe(false);

    // The same during the move to the default microphone.
    await capture.start("usb-mic", false);
    const releaseFallback = page.holdOpens();
    await vi.advanceTimersByTimeAsync(2_500);
    await capture.stop();
    releaseFallback();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(page.opened).toHaveLength(3);
    expect(page.opened[2]!.track.stopped).toBe(true);
    expect(page.contexts).toHaveLength(1);
    expect(got.errors).toEqual([]);
  });

  it("closes the previous microphone when started again, even while it still opens", async () => {
    await capture.start(null, false);
    await capture.start("usb-mic", false);
    expect(page.opened[0]!.track.stopped).toBe(true);
    expect(page.contexts[0]!.closed).toBe(true);

    const release = page.holdOpens();
    const older = capture.start(null, false);
    const newer = capture.start(null, false);
    release();
    await Promise.all([older, newer]);
    expect(page.opened.map((o) => o.track.stopped)).toEqual([true, true, true, false]);
    expect(page.contexts.map((c) => c.closed)).toEqual([true, true, false]);
    expect(capture.isCapturing()).toBe(true);
    page.frame();
    expect(got.chunks).toHaveLength(1);

    page.failNextOpens(Object.assign(new Error("refusé"), { name: "NotAllowedError" }));
    await expect(capture.start(null, false)).rejects.toThrow("refusé");
    expect(page.opened[3]!.track.stopped).toBe(true);
    expect(capture.isCapturing()).toBe(false);
  });

  it("keeps quiet while frames arrive or the capture is paused", async () => {
    await capture.start("usb-mic", false);
    page.frame();
    await vi.advanceTimersByTimeAsync(3_000);
    page.frame();
    capture.pause();
    await vi.advanceTimersByTimeAsync(20_000);
    capture.resume();
    await vi.advanceTimersByTimeAsync(3_000);
    page.frame();
    expect(page.opened).toHaveLength(1);
    expect(got.errors).toEqual([]);
  });

  it("stops a capture whose frames stop for 4 s, at the next check", async () => {
    await capture.start(null, false);
    page.frame();
    // Checks run every 1.5 s; the first one 4 s after the last frame is at 4.5 s.
    await vi.advanceTimersByTimeAsync(4_499);
    expect(got.errors).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(got.errors).toEqual([BROWSER_TEXTS.stalled]);
    expect(capture.isCapturing()).toBe(false);
    expect(page.opened[0]!.track.stopped).toBe(true);
    expect(page.contexts[0]!.closed).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("reports a microphone taken away while recording, and nothing after stop", async () => {
    await capture.start(null, false);
    page.frame();
    page.opened[0]!.track.onended?.();
    expect(got.errors).toEqual([BROWSER_TEXTS.trackEnded]);

    await capture.stop();
    page.opened[0]!.track.onended?.();
    page.frame();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(got.errors).toHaveLength(1);
    expect(got.chunks).toHaveLength(1);
  });
});
