import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { SettingsStore, setSystemAudioPermissionRequest } from "../shared/settings";
import {
  requestSystemAudioPermission,
  requestSystemAudioPermissionIfNeeded,
  TeleconsultationToggle,
} from ".";

describe("system audio permission", () => {
  beforeEach(() => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it("answers true at once outside the desktop application", async () => {
    await expect(requestSystemAudioPermission()).resolves.toBe(true);
  });

  describe("inside the desktop application", () => {
    let bridge: ReturnType<typeof installFakeBridge>;
    beforeEach(() => {
      bridge = installFakeBridge();
    });
    afterEach(() => bridge.remove());

    it.each([
      ["the command's answer", () => true, true],
      ["false for an absent answer", () => null, false],
      [
        "false, logged, for a failure",
        () => {
          throw "no sound server";
        },
        false,
      ],
    ])("gives %s", async (_, answer, expected) => {
      bridge.on("request_system_audio_permission", answer);
      await expect(requestSystemAudioPermission()).resolves.toBe(expected);
    });

    it("is asked once per change to on by the setting, never for off", async () => {
      bridge.on("request_system_audio_permission", () => true);
      setSystemAudioPermissionRequest(requestSystemAudioPermissionIfNeeded);
      const store = SettingsStore.getState();
      store.setAmbientTeleconsultation(false);
      store.setAmbientTeleconsultation(true);
      store.setAmbientTeleconsultation(true);
      store.setAmbientTeleconsultation(false);
      await vi.waitFor(() =>
        expect(bridge.callsTo("request_system_audio_permission")).toHaveLength(1),
      );
      setSystemAudioPermissionRequest(() => {});
    });
  });
});

describe("TeleconsultationToggle", () => {
  it("reports the new value", () => {
    const onChange = vi.fn();
    render(<TeleconsultationToggle checked={false} onChange={onChange} />);
    fireEvent.click(screen.getByRole("switch", { name: "Téléconsultation" }));
    expect(onChange).toHaveBeenCalledWith(true);
  });
});
