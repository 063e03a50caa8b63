import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PressMachine, pressMachineStep, type PressEvent, type PressState } from "./press-machine";

describe("pressMachineStep", () => {
  it.each<[PressState, PressEvent, PressState, string]>([
    ["idle", "press", "pressed-pending", "start,arm-timer"],
    ["idle", "external-start", "toggled-recording", ""],
    ["idle", "release", "idle", ""],
    ["pressed-pending", "release", "toggled-recording", "clear-timer"],
    ["pressed-pending", "timer", "hold-recording", ""],
    ["pressed-pending", "cancel", "idle", "clear-timer,stop"],
    ["pressed-pending", "start-failed", "idle", "clear-timer"],
    ["pressed-pending", "press", "pressed-pending", ""],
    ["hold-recording", "release", "idle", "stop"],
    ["hold-recording", "external-stop", "idle", ""],
    ["toggled-recording", "press", "stop-pressed", "stop,arm-timer"],
    ["toggled-recording", "release", "toggled-recording", ""],
    ["stop-pressed", "press", "stop-pressed", "arm-timer"],
    ["stop-pressed", "timer", "idle", "clear-timer"],
    ["stop-pressed", "external-start", "toggled-recording", "clear-timer"],
    ["stop-pressed", "external-stop", "stop-pressed", ""],
  ])("%s + %s → %s [%s]", (state, event, next, effects) => {
    const step = pressMachineStep(state, event);
    expect(step.state).toBe(next);
    expect(step.effects.join(",")).toBe(effects);
  });
});

describe("PressMachine", () => {
  let recording = false;
  let calls: string[] = [];
  let startResult: () => Promise<void>;
  const machine = () =>
    new PressMachine({
      start: async () => {
        calls.push("start");
        await startResult();
      },
      stop: () => {
        calls.push("stop");
        recording = false;
      },
      isRecording: () => recording,
    });

  beforeEach(() => {
    vi.useFakeTimers();
    recording = false;
    calls = [];
    startResult = async () => {
      recording = true;
    };
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    // [description, script, final state, calls]
    [
      "a tap toggles; the second press stops and its bounces start nothing",
      "press 100 release 300 press 200 press 900 press 0",
      "stop-pressed",
      "start,stop",
    ],
    [
      "the absorption ends a second after the last stop press",
      "press 0 release 0 press 999 press 1000",
      "idle",
      "start,stop",
    ],
    ["held past 500 ms it records while held", "press 600 release 0", "idle", "start,stop"],
    ["released at 499 ms it toggles", "press 499 release 0", "toggled-recording", "start"],
  ])("%s", async (_name, script, state, expected) => {
    const m = machine();
    const words = script.split(" ");
    for (let i = 0; i < words.length; i += 2) {
      const word = words[i] as "press" | "release";
      m[word]();
      await vi.advanceTimersByTimeAsync(Number(words[i + 1]));
    }
    expect(m.getState()).toBe(state);
    expect(calls.join(",")).toBe(expected);
  });

  it.each([
    // [description, page time between the two, whether the hold timer ran, key times, state, calls]
    [
      "a release run after 600 ms, before the late hold timer, ends a held press",
      600,
      false,
      [undefined, undefined],
      "idle",
      "start,stop",
    ],
    [
      "keys held 600 ms end a held press, however soon the page hears the release",
      0,
      false,
      [1000, 1600],
      "idle",
      "start,stop",
    ],
    [
      "a tap of 100 ms heard after the hold timer still toggles",
      700,
      true,
      [1000, 1100],
      "toggled-recording",
      "start",
    ],
  ] as const)("%s", async (_name, pageMs, timerRan, [pressedAt, releasedAt], state, expected) => {
    const m = machine();
    m.press(undefined, pressedAt);
    await vi.advanceTimersByTimeAsync(0);
    // A busy page: the hold timer runs late, or not before the release.
    if (timerRan) await vi.advanceTimersByTimeAsync(pageMs);
    else vi.setSystemTime(Date.now() + pageMs);
    m.release(releasedAt);
    await vi.advanceTimersByTimeAsync(0);
    expect(m.getState()).toBe(state);
    expect(calls.join(",")).toBe(expected);
  });

  it.each([
    [
      "a thrown start",
      async () => {
        throw new Error("refusé");
      },
    ],
    ["a start that leaves the dictation not recording", async () => {}],
  ])("%s returns to idle without a stop", async (_name, result) => {
    startResult = result;
    const m = machine();
    m.press();
    await vi.advanceTimersByTimeAsync(0);
    expect(m.getState()).toBe("idle");
    m.release();
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toEqual(["start"]);
  });

  it("a cancel while pending stops the dictation once its start has finished", async () => {
    let finish!: () => void;
    startResult = () =>
      new Promise<void>(
        (resolve) =>
          (finish = () => {
            recording = true;
            resolve();
          }),
      );
    const m = machine();
    m.press();
    m.cancel();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["start"]);
    finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["start", "stop"]);
    expect(m.getState()).toBe("idle");
  });

  it("a dictation stopped elsewhere while toggled lets the next press start again", async () => {
    const m = machine();
    m.press();
    m.release();
    await vi.advanceTimersByTimeAsync(0);
    m.externalStop();
    m.press();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["start", "start"]);
    expect(m.getState()).toBe("pressed-pending");
  });

  it("a press's own start action is used only from idle", async () => {
    const own = vi.fn(async () => {
      recording = true;
    });
    const m = machine();
    m.press(own);
    m.release();
    await vi.advanceTimersByTimeAsync(0);
    m.press(own);
    await vi.advanceTimersByTimeAsync(0);
    expect(own).toHaveBeenCalledTimes(1);
    expect(calls).toEqual(["stop"]);
  });
});
