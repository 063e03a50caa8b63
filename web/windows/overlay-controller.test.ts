import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeSystem, fakeWindow } from "./fake-window";
import { OverlayController } from "./overlay-controller";
import type { OverlayState } from "./overlay-types";

const base: OverlayState = {
  status: "idle",
  mode: "dictation",
  position: "bottom-center",
  alwaysVisible: false,
  adaptToDock: true,
};
const at = (status: OverlayState["status"], extra: Partial<OverlayState> = {}): OverlayState => ({
  ...base,
  status,
  ...extra,
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("syncOverlay", () => {
  it("shows a recording overlay above the bottom band, click-through and pinned", async () => {
    const window = fakeWindow();
    const system = fakeSystem(window);
    system.insets = { top: 0, right: 0, bottom: 70, left: 0 };
    await new OverlayController(system).syncOverlay(at("recording"));
    expect(window.visible).toBe(true);
    expect(window.position).toEqual({ x: 590, y: 742 });
    expect(window.log).toEqual([
      "setFocusable",
      "setVisibleOnAllWorkspaces",
      "setIgnoreCursorEvents",
      "currentMonitor",
      "setPosition",
      "show",
    ]);
    expect(system.commands).toEqual([
      "screen_work_area_insets",
      "pin_floating_windows_to_all_desktops",
    ]);
    expect(system.emitted).toEqual([{ event: "orvane:state", payload: at("recording") }]);
  });

  it("ignores the insets without adaptToDock and keeps going past failing steps", async () => {
    const window = fakeWindow({ failing: ["setFocusable", "setIgnoreCursorEvents"] });
    const system = fakeSystem(window);
    system.insets = { top: 0, right: 0, bottom: 70, left: 0 };
    await new OverlayController(system).syncOverlay(at("processing", { adaptToDock: false }));
    expect(window.position).toEqual({ x: 590, y: 900 - 24 - 64 });
    expect(window.visible).toBe(true);
  });

  it.each([
    ["idle", false, false],
    ["idle", true, true],
    ["error", true, false],
  ] as const)(
    "status %s with alwaysVisible %s leaves it shown: %s",
    async (status, always, shown) => {
      const window = fakeWindow();
      window.visible = true;
      await new OverlayController(fakeSystem(window)).syncOverlay(
        at(status, { alwaysVisible: always }),
      );
      expect(window.visible).toBe(shown);
    },
  );

  it("on a slow window, recording → processing → idle ends hidden and no overtaken one shows it", async () => {
    const window = fakeWindow({ delayMs: 100 });
    const system = fakeSystem(window);
    const controller = new OverlayController(system);
    const shows: number[] = [];
    const show = window.show;
    window.show = () => (shows.push(Date.now()), show());
    void controller.syncOverlay(at("recording"));
    await vi.advanceTimersByTimeAsync(50);
    void controller.syncOverlay(at("processing"));
    await vi.advanceTimersByTimeAsync(30);
    const last = controller.syncOverlay(at("idle"));
    await vi.advanceTimersByTimeAsync(2_000);
    await last;
    expect(shows).toEqual([]);
    expect(window.visible).toBe(false);
    expect(window.log.at(-1)).toBe("hide");
  });

  it("a failed window lookup does not stop the chain", async () => {
    const window = fakeWindow();
    const system = fakeSystem(window);
    let calls = 0;
    system.findWindow = async () => {
      if (++calls === 1) throw new Error("bus");
      return window;
    };
    const controller = new OverlayController(system);
    await controller.syncOverlay(at("recording"));
    expect(window.visible).toBe(false);
    await controller.syncOverlay(at("recording", { mode: "assistant" }));
    expect(window.visible).toBe(true);
  });

  it("does nothing outside the desktop shell", async () => {
    const window = fakeWindow();
    const system = { ...fakeSystem(window), invoke: null };
    const controller = new OverlayController(system);
    await controller.syncOverlay(at("recording"));
    controller.emitOverlayLevel(0.5);
    expect(window.log).toEqual([]);
    expect(system.emitted).toEqual([]);
  });
});

describe("restore timers", () => {
  it.each([
    [
      "notifyOverlayModeSwitch",
      2_500,
      (c: OverlayController, s: OverlayState) => c.notifyOverlayModeSwitch(s),
    ],
    [
      "showOverlayDeepText",
      4_000,
      (c: OverlayController, s: OverlayState) => c.showOverlayDeepText(s, "Texte inséré"),
    ],
    [
      "showOverlayError",
      5_000,
      (c: OverlayController, s: OverlayState) => c.showOverlayError(s, "⚠ Rien n’a été modifié"),
    ],
  ])("%s brings back the caller's state after %i ms", async (_name, ms, notice) => {
    const window = fakeWindow();
    const system = fakeSystem(window);
    const controller = new OverlayController(system);
    await notice(controller, at("idle"));
    expect(window.visible).toBe(true);
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(window.visible).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(window.visible).toBe(false);
    expect(system.emitted.at(-1)).toEqual({ event: "orvane:state", payload: at("idle") });
  });

  it("a recording cancels them all", async () => {
    const window = fakeWindow();
    const system = fakeSystem(window);
    const controller = new OverlayController(system);
    await controller.notifyOverlayModeSwitch(at("idle"));
    await controller.showOverlayDeepText(at("idle"), "Texte inséré");
    await controller.showOverlayError(at("idle"), "⚠ Échec");
    await controller.syncOverlay(at("recording"));
    await vi.advanceTimersByTimeAsync(6_000);
    expect(window.visible).toBe(true);
    expect(system.emitted.at(-1)).toEqual({ event: "orvane:state", payload: at("recording") });
  });

  it("emits the notice after the state, so the page keeps it", async () => {
    const system = fakeSystem(fakeWindow());
    await new OverlayController(system).showOverlayError(at("recording"), "⚠ Échec");
    expect(system.emitted.map((e) => e.event)).toEqual(["orvane:state", "orvane:error"]);
    expect(system.emitted[0]!.payload).toMatchObject({ status: "idle", alwaysVisible: true });
  });
});

describe("emitOverlayLevel", () => {
  it("sends levels arriving every 10 ms at most every 40 ms, clamped", () => {
    const system = fakeSystem(fakeWindow());
    let now = 0;
    const controller = new OverlayController(system, () => now);
    for (; now <= 200; now += 10) controller.emitOverlayLevel(now === 80 ? Number.NaN : 1.5);
    expect(system.emitted.map((e) => e.payload)).toEqual([1, 1, 0, 1, 1, 1]);
  });
});

describe("confirm preview", () => {
  it("grows to the preview size, announces it, then shrinks back and hides", async () => {
    const window = fakeWindow({
      monitor: { size: { width: 1280, height: 800 }, position: { x: 0, y: 0 }, scaleFactor: 1 },
    });
    const system = fakeSystem(window);
    const controller = new OverlayController(system);
    const shown = controller.showOverlayConfirmPreview(at("idle"), "Remplacer", [], 14);
    await vi.advanceTimersByTimeAsync(100);
    await shown;
    expect(window.size).toEqual({ width: 640, height: 600 });
    expect(window.visible).toBe(true);
    expect(system.emitted.at(-1)).toEqual({
      event: "orvane:deep-text",
      payload: {
        message: "Remplacer",
        sticky: true,
        edits: [],
        total: 14,
        container: { width: 640, height: 600 },
      },
    });
    const hidden = controller.hideOverlayConfirmPreview(at("idle"));
    await vi.advanceTimersByTimeAsync(200);
    await hidden;
    expect(window.size).toEqual({ width: 260, height: 64 });
    expect(window.visible).toBe(false);
    expect(system.emitted.map((e) => e.event)).toContain("orvane:deep-text-collapse");
  });

  it("takes the size the window reached when it stays short of 85 %", async () => {
    const window = fakeWindow({ innerSize: { width: 400, height: 300 } });
    const system = fakeSystem(window);
    const controller = new OverlayController(system);
    const shown = controller.showOverlayConfirmPreview(at("idle"), "m", []);
    await vi.advanceTimersByTimeAsync(100);
    await shown;
    expect(window.log.filter((n) => n === "setSize")).toHaveLength(2);
    expect(system.emitted.at(-1)!.payload).toMatchObject({
      container: { width: 400, height: 300 },
    });
  });
});
