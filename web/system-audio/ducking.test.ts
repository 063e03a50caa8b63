import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { applySystemAudioDucking, restoreSystemAudio, systemAudioDuckingAvailable } from ".";

let bridge: ReturnType<typeof installFakeBridge> | null = null;
afterEach(() => {
  bridge?.remove();
  bridge = null;
  vi.restoreAllMocks();
});

describe("system audio ducking", () => {
  it("does nothing outside the desktop shell", async () => {
    expect(systemAudioDuckingAvailable()).toBe(false);
    await expect(applySystemAudioDucking("duck")).resolves.toBeUndefined();
    await expect(restoreSystemAudio()).resolves.toBeUndefined();
  });

  it("sends the mode, never 'off', and restores", async () => {
    bridge = installFakeBridge();
    bridge.on("apply_system_audio_ducking", () => null).on("restore_system_audio", () => null);
    expect(systemAudioDuckingAvailable()).toBe(true);
    await applySystemAudioDucking("off");
    await applySystemAudioDucking("duck");
    await applySystemAudioDucking("mute");
    await restoreSystemAudio();
    expect(bridge.calls.map((c) => [c.name, c.args])).toEqual([
      ["apply_system_audio_ducking", { mode: "duck" }],
      ["apply_system_audio_ducking", { mode: "mute" }],
      ["restore_system_audio", {}],
    ]);
  });

  it("only logs a native failure", async () => {
    bridge = installFakeBridge();
    bridge
      .on("apply_system_audio_ducking", () => {
        throw "Connection refused";
      })
      .on("restore_system_audio", () => {
        throw "No such entity";
      });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(applySystemAudioDucking("duck")).resolves.toBeUndefined();
    await expect(restoreSystemAudio()).resolves.toBeUndefined();
    expect(warn.mock.calls).toEqual([
      ["[orvane:system] apply_system_audio_ducking KO", "Connection refused"],
      ["[orvane:system] restore_system_audio KO", "No such entity"],
    ]);
  });
});
