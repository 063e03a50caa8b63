import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { SettingsStore } from "../shared/settings";
import { setAmbientWidgetWindowSystem } from "./ambient-widget";
import { AmbientWidgetSection } from "./ambient-widget-section";
import { fakeSystem, fakeWindow, type FakeWindow } from "./fake-window";

let window: FakeWindow;

beforeEach(() => {
  window = fakeWindow();
  setAmbientWidgetWindowSystem(fakeSystem(window));
});
afterEach(() => setAmbientWidgetWindowSystem(null));

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe("AmbientWidgetSection", () => {
  it.each([
    ["on_session" as const, false, { x: 24, y: 24 }],
    ["always" as const, true, { x: 24, y: 24 }],
  ])(
    "with %s, a new base position places the widget (shown: %s)",
    async (visibility, shown, at) => {
      SettingsStore.setState({
        ambientWidgetVisibility: visibility,
        ambientWidgetPosition: "bottom-right",
      });
      render(<AmbientWidgetSection />);
      fireEvent.click(screen.getByRole("button", { name: "Haut gauche" }));
      await settle();
      expect(SettingsStore.getState().ambientWidgetPosition).toBe("top-left");
      expect(window.position).toEqual(at);
      expect(window.visible).toBe(shown);
    },
  );

  it("shows the widget when « Toujours visible » is chosen and hides it for « Pendant l’écoute »", async () => {
    SettingsStore.setState({ ambientWidgetVisibility: "on_session" });
    render(<AmbientWidgetSection />);
    fireEvent.click(screen.getByRole("radio", { name: /Toujours visible/ }));
    await settle();
    expect(window.visible).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: /Pendant l’écoute/ }));
    await settle();
    expect(window.visible).toBe(false);
    expect(SettingsStore.getState().ambientWidgetVisibility).toBe("on_session");
  });

  it.each([
    ["Déplaçable", "ambientWidgetMovable"],
    ["Fond flouté hors focus", "ambientWidgetBlurUnfocused"],
  ] as const)("%s switches %s", (label, key) => {
    SettingsStore.setState({ [key]: true });
    render(<AmbientWidgetSection />);
    fireEvent.click(screen.getByRole("switch", { name: label }));
    expect(SettingsStore.getState()[key]).toBe(false);
  });
});
