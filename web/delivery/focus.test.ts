import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";

type Bridge = ReturnType<typeof installFakeBridge>;
type FocusModule = typeof import("./focus");

const FOCUS_EVENT = "orvane://focus";

// The focus record lives as long as the page: each test loads the module afresh.
async function freshFocus(): Promise<FocusModule> {
  vi.resetModules();
  return import("./focus");
}

describe("window focus inside the shell", () => {
  let bridge: Bridge;
  let focus: FocusModule;

  async function tracking(initiallyFocused: boolean) {
    bridge.on("plugin:window|is_focused", () => initiallyFocused);
    await focus.startWindowFocusTracking();
  }

  beforeEach(async () => {
    vi.useFakeTimers();
    bridge = installFakeBridge();
    focus = await freshFocus();
  });

  afterEach(() => {
    bridge.remove();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    [0, true],
    [200, true],
    [299, true],
    [300, false],
    [5_000, false],
  ])(
    "a dictation starting %i ms after the window lost the focus is in-app: %s",
    async (ms, inApp) => {
      await tracking(true);
      bridge.deliver(FOCUS_EVENT, false);
      vi.advanceTimersByTime(ms);
      expect(focus.isAppFocused()).toBe(inApp);
    },
  );

  it("counts from the first loss of focus, not from later reports of the same state", async () => {
    await tracking(true);
    bridge.deliver(FOCUS_EVENT, false);
    vi.advanceTimersByTime(200);
    bridge.deliver(FOCUS_EVENT, false);
    vi.advanceTimersByTime(150);
    expect(focus.isAppFocused()).toBe(false);
  });

  it("is focused again as soon as the window regains the focus", async () => {
    await tracking(true);
    bridge.deliver(FOCUS_EVENT, false);
    vi.advanceTimersByTime(1_000);
    bridge.deliver(FOCUS_EVENT, true);
    expect(focus.isAppFocused()).toBe(true);
  });

  it("targets another application at once when the window was never focused", async () => {
    await tracking(false);
    expect(focus.isAppFocused()).toBe(false);
  });

  it("starts once per page", async () => {
    await tracking(true);
    await focus.startWindowFocusTracking();
    expect(bridge.listenerCount(FOCUS_EVENT)).toBe(1);
    expect(bridge.callsTo("plugin:window|is_focused")).toHaveLength(1);
  });

  it.each([
    [
      "the focus event cannot be heard",
      (b: Bridge) =>
        b.on("plugin:event|listen", () => {
          throw "refusé";
        }),
    ],
    [
      "the focus cannot be read",
      (b: Bridge) =>
        b.on("plugin:window|is_focused", () => {
          throw "fenêtre inconnue";
        }),
    ],
  ])("counts the window as focused when %s", async (_, breakIt) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    bridge.on("plugin:window|is_focused", () => false);
    breakIt(bridge);
    await focus.startWindowFocusTracking();
    expect(warn).toHaveBeenCalledWith(
      "[orvane] suivi du focus fenêtre indisponible",
      expect.any(String),
    );
    vi.advanceTimersByTime(1_000);
    expect(focus.isAppFocused()).toBe(true);
  });

  it("counts the window as focused before tracking starts", () => {
    expect(focus.isAppFocused()).toBe(true);
  });
});

describe("window focus in a browser", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([true, false])("follows the document’s own focus (%s)", async (hasFocus) => {
    const focus = await freshFocus();
    vi.spyOn(document, "hasFocus").mockReturnValue(hasFocus);
    await focus.startWindowFocusTracking();
    expect(focus.isAppFocused()).toBe(hasFocus);
  });
});
