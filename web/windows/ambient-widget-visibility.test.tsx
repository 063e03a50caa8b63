import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ambientWidgetHoldsConsultation } from "../consultation";
import { SettingsStore } from "../shared/settings";
import { installFakeBridge } from "../shared/shell-client/testing";
import { setAmbientWidgetWindowSystem } from "./ambient-widget";
import { useAmbientWidgetVisibility } from "./ambient-widget-visibility";
import { fakeSystem, fakeWindow, type FakeWindow } from "./fake-window";

const WIDGET_RECORD = "orvane:ambient-recover:ambient-widget";

let widget: FakeWindow;
let bridge: ReturnType<typeof installFakeBridge>;

beforeEach(async () => {
  localStorage.clear();
  await SettingsStore.persist.rehydrate();
  bridge = installFakeBridge();
  widget = fakeWindow();
  widget.visible = true;
  setAmbientWidgetWindowSystem(fakeSystem(widget));
});
afterEach(() => {
  // Unmounted while the shell is still there: the corner's listener is taken off through it.
  cleanup();
  setAmbientWidgetWindowSystem(null);
  bridge.remove();
  localStorage.clear();
});

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

// The main window's page loads again after the windows' web process ended, the widget shown.
describe("the main window's load, the widget shown only during a consultation", () => {
  it.each([
    ["hides the widget that holds no consultation", null, false],
    [
      "keeps the widget whose consultation runs or waits to be run again",
      { recordingSessionId: "rec-7", durationSec: 12, modelName: "Bilan" },
      true,
    ],
    ["hides the widget whose record is unreadable", "{", false],
  ])("%s", async (_, record, shown) => {
    if (record !== null)
      localStorage.setItem(
        WIDGET_RECORD,
        typeof record === "string" ? record : JSON.stringify(record),
      );
    SettingsStore.setState({ ambientWidgetVisibility: "on_session" });
    renderHook(() => useAmbientWidgetVisibility(ambientWidgetHoldsConsultation));
    await settle();
    expect(widget.visible).toBe(shown);
    expect(widget.log).toContain(shown ? "show" : "hide");
  });
});
