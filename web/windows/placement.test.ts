import { describe, expect, it, vi } from "vitest";
import type { OverlayPosition } from "../shared/settings";
import { fakeWindow } from "./fake-window";
import { confirmPreviewSize, OVERLAY_SIZE } from "./overlay-controller";
import {
  anchoredOnMonitor,
  computeAnchoredPosition,
  currentMonitorLogicalSize,
  DEFAULT_WORK_AREA_INSETS,
  getScreenWorkAreaInsets,
  WINDOW_MARGIN,
} from "./placement";

const noInsets = DEFAULT_WORK_AREA_INSETS;

describe("computeAnchoredPosition", () => {
  it("puts the card above a 70 px bottom band on 1440×900", () => {
    expect(
      computeAnchoredPosition(
        "bottom-center",
        { width: 1440, height: 900 },
        OVERLAY_SIZE,
        WINDOW_MARGIN,
        { ...noInsets, bottom: 70 },
      ),
    ).toEqual({ x: 590, y: 742 });
  });

  it.each<[OverlayPosition, number, number]>([
    ["top-left", 24 + 10, 24 + 30],
    ["top-right", 1920 - 20 - 24 - 260, 54],
    ["center-left", 34, Math.round((30 + 1080 - 70 - 64) / 2)],
    ["center-right", 1616, 488],
    ["bottom-left", 34, 1080 - 70 - 24 - 64],
    ["bottom-right", 1616, 922],
  ])("anchors %s inside the work area", (position, x, y) => {
    expect(
      computeAnchoredPosition(position, { width: 1920, height: 1080 }, OVERLAY_SIZE, 24, {
        top: 30,
        right: 20,
        bottom: 70,
        left: 10,
      }),
    ).toEqual({ x, y });
  });

  it("keeps a window larger than its monitor at the monitor's corner", () => {
    expect(
      computeAnchoredPosition(
        "bottom-right",
        { width: 200, height: 50 },
        OVERLAY_SIZE,
        24,
        noInsets,
      ),
    ).toEqual({ x: 0, y: 0 });
  });
});

describe("the monitor's origin", () => {
  it.each([
    [
      "right of the primary",
      { x: 1920, y: 0 },
      1,
      { width: 1920, height: 1080 },
      { x: 1920 + 830, y: 992 },
    ],
    [
      "left of the primary",
      { x: -1280, y: 0 },
      1,
      { width: 1280, height: 1024 },
      { x: -1280 + 510, y: 936 },
    ],
    ["at scale 2", { x: 3840, y: 0 }, 2, { width: 3840, height: 2160 }, { x: 1920 + 830, y: 992 }],
    [
      "with no scale factor",
      { x: 1920, y: 0 },
      0,
      { width: 1920, height: 1080 },
      { x: 2750, y: 992 },
    ],
  ])("offsets the point for a monitor %s", async (_name, position, scaleFactor, size, point) => {
    const window = fakeWindow({ monitor: { position, size, scaleFactor } });
    const monitor = await currentMonitorLogicalSize(window);
    expect(monitor).not.toBeNull();
    expect(anchoredOnMonitor("bottom-center", monitor!, OVERLAY_SIZE, noInsets)).toEqual(point);
  });

  it("answers none without a monitor, and logs a failing lookup", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await currentMonitorLogicalSize(fakeWindow({ monitor: null }))).toBeNull();
    expect(await currentMonitorLogicalSize(fakeWindow({ failing: ["currentMonitor"] }))).toBeNull();
    expect(warn).toHaveBeenCalledWith("[orvane:overlay] currentMonitor KO", expect.anything());
    warn.mockRestore();
  });
});

describe("getScreenWorkAreaInsets", () => {
  it("gives zeros outside the shell and when the command fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await getScreenWorkAreaInsets(null)).toEqual(noInsets);
    expect(await getScreenWorkAreaInsets(() => Promise.reject(new Error("x")))).toEqual(noInsets);
    expect(warn).toHaveBeenCalledWith(
      "[orvane:system] screen_work_area_insets KO",
      expect.anything(),
    );
    warn.mockRestore();
  });

  it("keeps valid bands and turns negative or malformed ones into 0", async () => {
    const answer = { top: -5, right: "3", bottom: 70, left: Number.NaN };
    const invoke = <T>() => Promise.resolve(answer as T);
    expect(await getScreenWorkAreaInsets(invoke)).toEqual({
      top: 0,
      right: 0,
      bottom: 70,
      left: 0,
    });
  });
});

describe("confirmPreviewSize", () => {
  it.each([
    [
      { width: 1280, height: 800 },
      { width: 640, height: 600 },
    ],
    [
      { width: 600, height: 500 },
      { width: 552, height: 375 },
    ],
    [
      { width: 100, height: 60 },
      { width: 260, height: 64 },
    ],
    [null, { width: 640, height: 560 }],
  ])("for a monitor of %o is %o", (monitor, size) => {
    expect(confirmPreviewSize(monitor)).toEqual(size);
  });
});
