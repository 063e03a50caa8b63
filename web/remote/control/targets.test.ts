import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { DictationStore } from "../../dictation";
import { SettingsStore } from "../../shared/settings";
import { REMOTE_AUDIO_SOURCE_KEY, AMBIENT_WIDGET_SETTINGS_EVENT } from "../../windows";
import {
  fakeSystem,
  fakeWindow,
  setAmbientWidgetWindowSystem,
  type FakeSystem,
  type FakeWindow,
} from "../../windows/testing";
import { createRemoteActionTargets, runRemoteActions } from "./run";

describe("the computer's real targets", () => {
  let widget: FakeWindow;
  let system: FakeSystem;
  const targets = createRemoteActionTargets(() => undefined);
  const settingsEvents = () =>
    system.emitted.filter((e) => e.event === AMBIENT_WIDGET_SETTINGS_EVENT).map((e) => e.payload);

  beforeEach(() => {
    widget = fakeWindow();
    system = fakeSystem(widget);
    setAmbientWidgetWindowSystem(system);
    localStorage.clear();
  });
  afterEach(() => {
    setAmbientWidgetWindowSystem(null);
    DictationStore.getState().setStatus("idle");
  });

  it.each([
    ["on_session" as const, false],
    ["always" as const, true],
  ])(
    "show the widget with the phone badge, then remove it (visibility %s: still shown %s)",
    async (visibility, stillShown) => {
      SettingsStore.setState({ ambientWidgetVisibility: visibility });
      const state = { activityId: null };
      await runRemoteActions([{ type: "show-ambient-widget", badge: "phone" }], targets, state);
      expect(localStorage.getItem(REMOTE_AUDIO_SOURCE_KEY)).toBe("phone");
      expect(widget.visible).toBe(true);
      expect(settingsEvents().at(-1)).toMatchObject({ remoteAudioSource: "phone" });

      await runRemoteActions([{ type: "hide-ambient-widget" }], targets, state);
      expect(localStorage.getItem(REMOTE_AUDIO_SOURCE_KEY)).toBeNull();
      expect(settingsEvents().at(-1)).toMatchObject({ remoteAudioSource: null });
      expect(widget.visible).toBe(stillShown);
    },
  );

  it("mirror the phone's recording in the dictation status, partial text and level", async () => {
    const state = { activityId: null };
    await runRemoteActions(
      [
        { type: "show-overlay", mode: "assistant" },
        { type: "apply-partial", text: "Bonjour", level: 0.4 },
      ],
      targets,
      state,
    );
    expect(DictationStore.getState()).toMatchObject({
      status: "recording",
      partialTranscript: "Bonjour",
      audioLevel: 0.4,
    });
    await runRemoteActions([{ type: "hide-overlay" }], targets, state);
    expect(DictationStore.getState()).toMatchObject({ status: "idle", partialTranscript: "" });
  });
});
