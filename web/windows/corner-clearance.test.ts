import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { cornerClearance, useCornerClearance, type Rect } from "./corner-clearance";

// A 1280×800 desktop, the main window at its own size in its middle; the widget 300×248.
const MAIN: Rect = { x: 146, y: 60, width: 987, height: 680 };
const widgetAt = (x: number, y: number): Rect => ({ x, y, width: 300, height: 248 });
const BOTTOM_RIGHT = widgetAt(1280 - 24 - 300, 800 - 24 - 248);

describe("cornerClearance", () => {
  const none = { bottom: 0, right: 0, crowded: false };
  it.each<[string, Rect, Rect | null, { bottom: number; right: number; crowded: boolean }]>([
    // 177 px beside it is a shorter move than the 212 px above it.
    // Then 810 px of width are left: a small window's room.
    ["over the corner: beside it", MAIN, BOTTOM_RIGHT, { bottom: 0, right: 177, crowded: true }],
    [
      "inside a maximised window: above it",
      { x: 0, y: 30, width: 1280, height: 770 },
      BOTTOM_RIGHT,
      { bottom: 272, right: 0, crowded: true },
    ],
    [
      "inside a large maximised window: above it, with room to spare",
      { x: 0, y: 30, width: 1920, height: 1050 },
      widgetAt(1920 - 24 - 300, 1080 - 24 - 248),
      { bottom: 272, right: 0, crowded: false },
    ],
    ["hidden", MAIN, null, none],
    ["beside the window", MAIN, widgetAt(1140, 500), none],
    ["on another monitor", MAIN, widgetAt(1280 + 956, 528), none],
    ["over the window, away from the corner (top right)", MAIN, widgetAt(956, 24), none],
    ["over the window, away from the corner (bottom left)", MAIN, widgetAt(24, 528), none],
    [
      "main window moved out from under it",
      { ...MAIN, x: 0, y: 0, width: 800 },
      BOTTOM_RIGHT,
      none,
    ],
    [
      "main window moved, its edge under it",
      { ...MAIN, x: 0, y: 0 },
      BOTTOM_RIGHT,
      { bottom: 0, right: 31, crowded: true },
    ],
    // Above it would leave the corner's content 294 px of a 494 px high window.
    [
      "the shorter move leaves no room",
      { x: 0, y: 0, width: 800, height: 494 },
      widgetAt(450, 294),
      { bottom: 0, right: 350, crowded: true },
    ],
    [
      "fractional frames round up",
      { x: 0, y: 0, width: 1000.5, height: 700 },
      widgetAt(700.2, 400.4),
      { bottom: 300, right: 0, crowded: true },
    ],
  ])("%s", (_case, main, widget, expected) => {
    expect(cornerClearance(main, widget)).toEqual(expected);
  });
});

describe("useCornerClearance", () => {
  let bridge: ReturnType<typeof installFakeBridge> | null = null;
  afterEach(() => bridge?.remove());
  const property = (side: "bottom" | "right") =>
    document.documentElement.style.getPropertyValue(`--corner-clear-${side}`);
  const crowded = () => document.documentElement.hasAttribute("data-corner-crowded");

  it("reads both frames, follows the shell's event, and clears the root when it stops", async () => {
    bridge = installFakeBridge();
    const frames: Record<string, Rect & { visible: boolean }> = {
      main: { ...MAIN, visible: true },
      "ambient-widget": { ...BOTTOM_RIGHT, visible: true },
    };
    // Physical pixels at a scale of 2, as the native side answers.
    const of = (args: Record<string, unknown>) => frames[String(args.label)]!;
    bridge.on("plugin:window|inner_position", (a) => ({ x: of(a).x * 2, y: of(a).y * 2 }));
    bridge.on("plugin:window|inner_size", (a) => ({
      width: of(a).width * 2,
      height: of(a).height * 2,
    }));
    bridge.on("plugin:window|scale_factor", () => 2);
    bridge.on("plugin:window|is_visible", (a) => of(a).visible);

    const { unmount } = renderHook(() => useCornerClearance(true));
    await waitFor(() => expect(property("right")).toBe("177px"));
    expect(property("bottom")).toBe("");
    expect(crowded()).toBe(true);

    bridge.deliver("orvane://frame", {
      label: "main",
      x: 0,
      y: 30,
      width: 1280,
      height: 770,
      visible: true,
    });
    expect([property("bottom"), property("right")]).toEqual(["272px", ""]);
    bridge.deliver("orvane://frame", { label: "ambient-widget", ...BOTTOM_RIGHT, visible: false });
    expect([property("bottom"), property("right"), crowded()]).toEqual(["", "", false]);
    bridge.deliver("orvane://frame", { label: "ambient-widget", ...BOTTOM_RIGHT, visible: true });
    expect(property("bottom")).toBe("272px");

    unmount();
    expect([property("bottom"), property("right"), crowded()]).toEqual(["", "", false]);
    expect(bridge.listenerCount("orvane://frame")).toBe(0);
  });
});
