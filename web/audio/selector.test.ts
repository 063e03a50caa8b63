import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import type { AudioCapture } from "./capture";
import { AudioCaptureSelector } from "./selector";

// What every capture was told, in order across captures: the native pipeline is one per
// application, so a command of an old capture lands on the new one.
let trail: Array<[AudioCapture, string]> = [];

// A capture that records what it is told and fails its start when asked to.
class ScriptedCapture implements AudioCapture {
  readonly log: string[] = [];
  data: ((wav: ArrayBuffer) => void) | null = null;
  error: ((e: Error) => void) | null = null;
  warning: ((e: Error) => void) | null = null;
  onWarning?: (cb: (e: Error) => void) => void;
  constructor(
    readonly kind: string,
    private readonly failure?: unknown,
    private readonly gate?: Promise<void>,
  ) {}
  async start(deviceId?: string | null, system?: boolean) {
    this.log.push(`start ${deviceId} ${system}`);
    trail.push([this, "start"]);
    await this.gate;
    if (this.failure !== undefined) throw this.failure;
  }
  async stop() {
    this.log.push("stop");
    trail.push([this, "stop"]);
  }
  pause() {
    this.log.push("pause");
  }
  resume() {
    this.log.push("resume");
  }
  onAudioData(cb: (wav: ArrayBuffer) => void) {
    this.data = cb;
  }
  onAudioLevel() {}
  onError(cb: (e: Error) => void) {
    this.error = cb;
  }
  isCapturing() {
    return this.log.at(-1)?.startsWith("start") ?? false;
  }
}

describe("AudioCaptureSelector", () => {
  let made: ScriptedCapture[];
  let nativeFailure: unknown;
  let browserFailure: unknown;
  let nativeGate: Promise<void> | undefined;
  const selectors: AudioCaptureSelector[] = [];
  const selector = () => {
    const s = new AudioCaptureSelector({
      native: () => {
        const c = new ScriptedCapture("native", nativeFailure, nativeGate);
        c.onWarning = (cb) => (c.warning = cb);
        made.push(c);
        return c;
      },
      browser: () => {
        const c = new ScriptedCapture("browser", browserFailure);
        made.push(c);
        return c;
      },
    });
    selectors.push(s);
    return s;
  };

  beforeEach(() => {
    made = [];
    trail = [];
    nativeFailure = browserFailure = nativeGate = undefined;
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(async () => {
    // The native capture is the page's: a selector left holding it would hand the next test
    // the page's capture.
    await Promise.all(selectors.splice(0).map((s) => s.stop()));
    vi.restoreAllMocks();
  });

  it("uses only the page's capture outside the desktop application", async () => {
    const s = selector();
    await s.start("mic-1", true);
    expect(made.map((c) => [c.kind, c.log])).toEqual([["browser", ["start mic-1 true"]]]);
    expect(s.isCapturing()).toBe(true);
  });

  describe("inside the desktop application", () => {
    let bridge: ReturnType<typeof installFakeBridge>;
    beforeEach(() => {
      bridge = installFakeBridge();
    });
    afterEach(() => bridge.remove());

    it("keeps the native capture when it starts", async () => {
      const s = selector();
      await s.start("mic-1", false);
      s.pause();
      expect(made.map((c) => [c.kind, c.log])).toEqual([
        ["native", ["start mic-1 false", "pause"]],
      ]);
    });

    it("falls back to the page's capture with the same arguments and callbacks", async () => {
      nativeFailure =
        "Délai dépassé à l’ouverture du microphone. Vérifiez que le micro est branché et qu’aucun autre programme ne l’occupe, et que le serveur de son (PulseAudio ou PipeWire) est lancé.";
      const s = selector();
      const chunks: ArrayBuffer[] = [];
      const errors: Error[] = [];
      s.onAudioData((wav) => chunks.push(wav));
      s.onError((e) => errors.push(e));
      await s.start("mic-1", true);
      expect(made.map((c) => [c.kind, c.log])).toEqual([
        ["native", ["start mic-1 true", "stop"]],
        ["browser", ["start mic-1 true"]],
      ]);
      expect(console.warn).toHaveBeenCalledWith(
        "[audio] capture native indisponible, bascule WebAudio —",
        nativeFailure,
      );
      made[1]!.data!(new ArrayBuffer(2));
      made[1]!.error!(new Error("x"));
      expect([chunks.length, errors.length]).toEqual([1, 1]);
      expect(made[0]!.data).not.toBeNull(); // the native capture had them too
    });

    it("rejects only when the page's capture fails as well", async () => {
      nativeFailure = new Error("native");
      browserFailure = new Error("NotAllowedError");
      await expect(selector().start()).rejects.toThrow("NotAllowedError");
    });

    it.each([
      ["opens", undefined],
      ["fails", new Error("native")],
    ])("stops a capture whose start %s after a stop, without falling back", async (_, failure) => {
      let open!: () => void;
      nativeGate = new Promise((resolve) => (open = resolve));
      nativeFailure = failure;
      const s = selector();
      const starting = s.start("mic-1", false);
      await vi.waitFor(() => expect(made).toHaveLength(1));
      await s.stop();
      open();
      await starting;
      expect(made.map((c) => [c.kind, c.log])).toEqual([["native", ["start mic-1 false", "stop"]]]);
      expect(s.isCapturing()).toBe(false);
    });

    it("keeps only the newer of two overlapping starts, the older stopped before it starts", async () => {
      let open!: () => void;
      nativeGate = new Promise((resolve) => (open = resolve));
      const s = selector();
      const first = s.start("mic-1", false);
      await vi.waitFor(() => expect(made).toHaveLength(1));
      const second = s.start("mic-2", false);
      open();
      await Promise.all([first, second]);
      expect(made.map((c) => c.log)).toEqual([
        ["start mic-1 false", "stop"],
        ["start mic-2 false"],
      ]);
      // The older capture's stop after the newer start would end the newer native capture.
      expect(trail.map(([c, what]) => `${made.indexOf(c as ScriptedCapture)} ${what}`)).toEqual([
        "0 start",
        "0 stop",
        "1 start",
      ]);
      expect(s.isCapturing()).toBe(true);
    });

    it("gives the native capture to one selector of the page; the others use the page's own", async () => {
      const dictation = selector();
      const consultation = selector();
      await consultation.start("mic-1", true);
      await dictation.start("mic-1", false);
      expect(made.map((c) => [c.kind, c.log])).toEqual([
        ["native", ["start mic-1 true"]],
        ["browser", ["start mic-1 false"]],
      ]);
      // The dictation ends without touching the consultation's native capture...
      await dictation.stop();
      expect(made[0]!.log).toEqual(["start mic-1 true"]);
      // ...and once the consultation lets it go, the next start gets it.
      await consultation.stop();
      await dictation.start("mic-2", false);
      expect(made.map((c) => c.kind)).toEqual(["native", "browser", "native"]);
    });

    it("stops the previous capture before a new start, and forgets it on stop", async () => {
      const s = selector();
      await s.start();
      await s.start();
      await s.stop();
      expect(made.map((c) => c.log)).toEqual([
        ["start undefined undefined", "stop"],
        ["start undefined undefined", "stop"],
      ]);
      expect(s.isCapturing()).toBe(false);
      s.pause(); // nothing to forward to
    });
  });
});
