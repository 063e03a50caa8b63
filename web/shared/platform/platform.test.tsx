import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installMatchMedia } from "../../test-support/media";
import { currentDeviceKind, FeatureFlags, isMobileWeb } from "./device";
import { DARK_SCHEME_QUERY, THEME_STORAGE_KEY, useThemeClass, ThemeStore } from "./theme";

const IPHONE = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15";
const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 Safari/605.1.15";
const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/156.0 Safari/537.36";

function surface(userAgent: string, touchPoints: number, media: string[] = []) {
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(userAgent);
  Object.defineProperty(navigator, "maxTouchPoints", { value: touchPoints, configurable: true });
  installMatchMedia((q) => media.includes(q));
}

const COARSE_NARROW = "(max-width: 900px) and (pointer: coarse)";

describe("device kind", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    delete (window as unknown as Record<string, unknown>).__ORVANE__;
  });

  it.each([
    ["a phone", "mobile", IPHONE, 0, []],
    ["a tablet that says it is a Mac", "mobile", MAC, 5, []],
    ["a Mac with a mouse, however narrow", "web", MAC, 0, []],
    ["a narrow touch-screen computer", "mobile", LINUX, 0, [COARSE_NARROW]],
    ["the same computer with a mouse", "web", LINUX, 0, []],
    ["'mobile' in any letter case", "mobile", `${LINUX} mOBILe`, 0, []],
  ])("%s is %s", (_name, kind, ua, touch, media) => {
    surface(ua, touch, media);
    expect(currentDeviceKind()).toBe(kind);
    expect(isMobileWeb()).toBe(kind === "mobile");
  });

  it.each([
    [
      false,
      {
        caretInjection: false,
        globalShortcuts: false,
        overlay: false,
        tray: false,
        clipboardDelivery: true,
      },
    ],
    [
      true,
      {
        caretInjection: true,
        globalShortcuts: true,
        overlay: true,
        tray: true,
        clipboardDelivery: false,
      },
    ],
  ])("inside the desktop shell: %s", (desktop, flags) => {
    surface(IPHONE, 5, [COARSE_NARROW]);
    if (desktop) (window as unknown as Record<string, unknown>).__ORVANE__ = undefined;
    expect(currentDeviceKind()).toBe(desktop ? "desktop" : "mobile");
    expect({ ...FeatureFlags }).toEqual(flags);
  });
});

describe("theme", () => {
  function ThemeProbe() {
    useThemeClass();
    return null;
  }
  const rootClasses = () => [...document.documentElement.classList].sort();

  afterEach(() => {
    document.documentElement.className = "";
    act(() => ThemeStore.setState({ theme: "system" }));
  });

  it("follows the system while the theme is 'system'", () => {
    const media = installMatchMedia((q) => q === DARK_SCHEME_QUERY);
    render(<ThemeProbe />);
    expect(rootClasses()).toEqual(["dark"]);
    act(() => media.set(() => false));
    expect(rootClasses()).toEqual(["light"]);
  });

  it("keeps a fixed theme whatever the system does, and follows it again on 'system'", () => {
    const media = installMatchMedia((q) => q === DARK_SCHEME_QUERY);
    render(<ThemeProbe />);
    act(() => ThemeStore.getState().setTheme("light"));
    expect(rootClasses()).toEqual(["light"]);
    expect(media.listenerCount(DARK_SCHEME_QUERY)).toBe(0);
    act(() => media.set(() => false));
    act(() => media.set((q) => q === DARK_SCHEME_QUERY));
    expect(rootClasses()).toEqual(["light"]);
    act(() => ThemeStore.getState().setTheme("system"));
    expect(rootClasses()).toEqual(["dark"]);
    expect(media.listenerCount(DARK_SCHEME_QUERY)).toBe(1);
  });

  it("follows a theme that another window chose", async () => {
    installMatchMedia(() => false);
    render(<ThemeProbe />);
    expect(rootClasses()).toEqual(["light"]);
    const stored = JSON.stringify({ state: { theme: "dark" }, version: 0 });
    window.localStorage.setItem(THEME_STORAGE_KEY, stored);
    await act(async () => {
      window.dispatchEvent(
        new StorageEvent("storage", { key: THEME_STORAGE_KEY, newValue: stored }),
      );
    });
    expect(rootClasses()).toEqual(["dark"]);
  });

  it("stores the choice as {state: {theme}, version: 0}", () => {
    ThemeStore.getState().setTheme("dark");
    expect(JSON.parse(window.localStorage.getItem(THEME_STORAGE_KEY)!)).toEqual({
      state: { theme: "dark" },
      version: 0,
    });
  });
});
