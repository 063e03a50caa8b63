import { afterEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../shared/settings";
import { installFakeBridge } from "../shared/shell-client/testing";
import { DictationStore } from "./dictation-store";
import { followOverlaySettings, showOverlayError, syncOverlay } from "./overlay";

describe("the dictation's overlay", () => {
  afterEach(() => vi.restoreAllMocks());

  it("sends the dictation's status with the overlay settings, and follows their changes", async () => {
    const bridge = installFakeBridge();
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const states = () =>
      bridge
        .callsTo("plugin:event|emit")
        .map((c) => c.args as { event: string; payload: unknown })
        .filter((a) => a.event === "orvane:state")
        .map((a) => a.payload);
    DictationStore.getState().setStatus("recording");
    syncOverlay();
    await vi.waitFor(() => expect(states()).toHaveLength(1));
    expect(states()[0]).toEqual({
      status: "recording",
      mode: "dictation",
      position: "bottom-center",
      alwaysVisible: false,
      adaptToDock: true,
    });
    const stop = followOverlaySettings();
    SettingsStore.getState().setOverlayAlwaysVisible(true);
    SettingsStore.getState().setLanguage("en-GB");
    await vi.waitFor(() => expect(states()).toHaveLength(2));
    expect(states()[1]).toMatchObject({ alwaysVisible: true });
    stop();
    DictationStore.getState().setError("x");
    showOverlayError("⚠ Échec");
    await vi.waitFor(() => expect(states()).toHaveLength(3));
    expect(states()[2]).toMatchObject({ status: "idle", alwaysVisible: true });
    SettingsStore.getState().setOverlayAlwaysVisible(false);
    DictationStore.getState().setStatus("idle");
    bridge.remove();
  });
});
