import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Outlet, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import { AmbientSessionStore, setAmbientController, type AmbientController } from "../consultation";
import { AssistantSessionStore, DictationStore } from "../dictation";
import type { LayoutCommands } from "../shared/layout-commands";
import { installFakeBridge } from "../shared/shell-client/testing";
import { installMatchMedia } from "../test-support/media";
import { REDUCED_MOTION_QUERY } from "../shared/platform";
import { SettingsStore } from "../shared/settings";
import { HomePage } from "./home-page";

const preferReducedMotion = (reduced: boolean) =>
  installMatchMedia((query) => reduced && query === REDUCED_MOTION_QUERY);

// The consultation as a shortcut or the widget would drive it: straight into the store.
const fakeAmbient = {
  restoreRecoverable: () => undefined,
  start: async () => AmbientSessionStore.getState().startListening("Auto", false),
} as unknown as AmbientController;

function mount(commands: LayoutCommands = {}) {
  return render(
    <MemoryRouter>
      <Routes>
        <Route element={<Outlet context={commands} />}>
          <Route index element={<HomePage />} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

const tab = (name: string) => screen.getByRole("tab", { name: new RegExp(`^${name}`) });

beforeEach(() => {
  preferReducedMotion(false);
  AuthStore.setState({ authReady: true, isAuthenticated: false, user: null, anonId: "a1" });
  AmbientSessionStore.getState().resetToIdle();
  DictationStore.setState({ status: "idle", partialTranscript: "" });
  setAmbientController(fakeAmbient);
});

afterEach(() => {
  cleanup();
  setAmbientController(null);
  vi.restoreAllMocks();
});

describe("the mode card folding under the wheel", () => {
  const wheel = (deltaY: number, deltaMode = 0) =>
    fireEvent.wheel(screen.getByTestId("home-scroll"), { deltaY, deltaMode });
  const styleOf = (id: string) => screen.getByTestId(id).style;

  // wheel movements (pixels unless [lines]) → example height and opacity, label height and
  // opacity, card gap
  it.each<[string, (number | [number])[], string, string, string, string, string]>([
    ["45 px", [45], "70px", "0.5", "48px", "1", "6.875px"],
    ["90 px", [60, 30], "0px", "0", "48px", "1", "5.75px"],
    ["125 px", [125], "0px", "0", "24px", "0.5", "4.875px"],
    ["160 px", [100, 100], "0px", "0", "0px", "0", "4px"],
    ["160 px, then 35 px back up", [160, -35], "0px", "0", "24px", "0.5", "4.875px"],
    ["45 px counted in lines of 16 px", [[45 / 16]], "70px", "0.5", "48px", "1", "6.875px"],
  ])("at %s", (_name, moves, exampleHeight, exampleOpacity, labelHeight, labelOpacity, gap) => {
    mount();
    for (const move of moves) {
      if (Array.isArray(move)) wheel(move[0], 1);
      else wheel(move);
    }
    expect(styleOf("mode-example")).toMatchObject({
      maxHeight: exampleHeight,
      opacity: exampleOpacity,
    });
    expect(styleOf("mode-label")).toMatchObject({ maxHeight: labelHeight, opacity: labelOpacity });
    expect(styleOf("mode-card").gap).toBe(gap);
  });

  it("takes the wheel only while folding, and jumps both ways with reduced motion", () => {
    preferReducedMotion(true);
    mount();
    const down = wheel(10);
    expect(down).toBe(false);
    expect(styleOf("mode-label")).toMatchObject({ maxHeight: "0px", opacity: "0" });
    // Folded: the history scrolls on its own.
    expect(wheel(10)).toBe(true);
    expect(wheel(-5)).toBe(false);
    expect(styleOf("mode-example")).toMatchObject({ maxHeight: "140px", opacity: "1" });
  });

  it("unfolds when a dictation ends", () => {
    mount();
    wheel(160);
    act(() => DictationStore.setState({ status: "recording" }));
    expect(screen.getByTestId("stage-screen")).toBeTruthy();
    act(() => DictationStore.setState({ status: "idle" }));
    expect(styleOf("mode-example").maxHeight).toBe("140px");
  });
});

describe("the page's workspaces", () => {
  it("selects the consultation tab when the consultation starts listening", async () => {
    mount();
    expect(tab("Dictée").getAttribute("aria-selected")).toBe("true");
    await act(() => fakeAmbient.start());
    expect(tab("Consultation").getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("tabpanel").id).toBe("workspace-panel-consultation");
  });

  it("forgets the last dictation's partial text and stage on return while idle", () => {
    DictationStore.setState({ status: "recording", partialTranscript: "toux depuis" });
    mount();
    expect(screen.getByText("toux depuis")).toBeTruthy();
    act(() => DictationStore.setState({ status: "idle" }));
    // Ended while on another tab: the text stays until the dictation tab is shown again.
    fireEvent.click(tab("Consultation"));
    act(() => {
      DictationStore.setState({ partialTranscript: "toux depuis hier" });
      AssistantSessionStore.getState().setStage("done");
    });
    fireEvent.click(tab("Dictée"));
    expect(DictationStore.getState().partialTranscript).toBe("");
    expect(AssistantSessionStore.getState().stage).toBe("idle");
  });

  it("keeps a running dictation's text when the tab is shown", () => {
    DictationStore.setState({ status: "recording", partialTranscript: "toux depuis" });
    mount();
    fireEvent.click(tab("Consultation"));
    fireEvent.click(tab("Dictée"));
    expect(screen.getByText("toux depuis")).toBeTruthy();
  });
});

describe("the recent history of the home page", () => {
  it("lists on computers under the mode card and in the consultation panel, without a toggle", () => {
    mount();
    expect(screen.getByRole("region", { name: "Historique — Dictée vocale" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Historique" })).toBeNull();
    fireEvent.click(tab("Consultation"));
    expect(screen.getByRole("region", { name: "Consultations récentes" })).toBeTruthy();
  });

  it("opens on phones in the drawer of recent activity, under the history toggle", () => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (iPhone) Mobile");
    mount();
    expect(screen.queryByRole("complementary", { name: "Activité récente" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Historique" }));
    const drawer = screen.getByRole("complementary", { name: "Activité récente" });
    expect(drawer).toContainElement(
      screen.getByRole("region", { name: "Historique — Dictée vocale" }),
    );
    fireEvent.click(screen.getByRole("button", { name: "Fermer" }));
    expect(screen.queryByRole("complementary", { name: "Activité récente" })).toBeNull();
  });
});

describe("the microphone on display", () => {
  afterEach(() => {
    Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: undefined });
  });

  afterEach(() => SettingsStore.setState({ audioInputDeviceId: null }));

  // A browser asks so that the permission comes up before the first dictation; the desktop shell
  // needs the list only to find a chosen microphone's label for its native capture.
  it.each([
    ["in a browser", false, null, 1],
    ["inside the desktop shell", true, null, 0],
    ["inside the desktop shell, with the default input chosen", true, "default", 0],
    ["inside the desktop shell, with a microphone chosen", true, "usb-mic", 1],
  ])("%s", async (_where, desktop, chosen, asked) => {
    SettingsStore.setState({ audioInputDeviceId: chosen });
    const getUserMedia = vi.fn(async () => ({ getTracks: () => [{ stop: () => undefined }] }));
    const enumerateDevices = vi.fn(async () => []);
    Object.defineProperty(navigator, "mediaDevices", {
      configurable: true,
      value: {
        getUserMedia,
        enumerateDevices,
        addEventListener: () => undefined,
        removeEventListener: () => undefined,
      },
    });
    const bridge = desktop ? installFakeBridge() : null;
    try {
      mount();
      await act(() => Promise.resolve());
      expect(getUserMedia).toHaveBeenCalledTimes(asked);
      expect(enumerateDevices).toHaveBeenCalledTimes(asked);
    } finally {
      bridge?.remove();
    }
  });
});
