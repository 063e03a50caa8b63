import { afterEach, describe, expect, it, vi } from "vitest";
import { followPageVisibility } from "./page-visibility";

describe("followPageVisibility", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.documentElement.removeAttribute("data-page-hidden");
  });

  it("marks the root while the window is hidden, and no longer once stopped", () => {
    let state: DocumentVisibilityState = "hidden";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => state);
    const stop = followPageVisibility();
    const marked = () => document.documentElement.hasAttribute("data-page-hidden");
    expect(marked()).toBe(true);
    state = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
    expect(marked()).toBe(false);
    state = "hidden";
    document.dispatchEvent(new Event("visibilitychange"));
    expect(marked()).toBe(true);
    stop();
    state = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
    expect(marked()).toBe(true);
  });
});
