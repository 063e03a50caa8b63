import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import { SettingsStore } from "../shared/settings";
import {
  AmbientSessionStore,
  setAmbientController,
  type AmbientController,
  type AmbientStatus,
} from "../consultation";
import { AMBIENT_WIDGET_PENDING_KEY } from "./ambient-widget";
import {
  AmbientWidgetPage,
  applyWidgetSettings,
  followTeleconsultation,
  REMOTE_AUDIO_SOURCE_KEY,
  SUCCESS_RESET_MS,
} from "./ambient-widget-page";

// The profile is the service's; here the stored user stands.
vi.mock("../account", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../account")>()),
  fetchCurrentUser: vi.fn(async () => undefined),
}));

function fakeController() {
  const op = () => vi.fn(async () => undefined);
  return {
    start: op(),
    finish: op(),
    cancel: op(),
    toggle: op(),
    regenerate: op(),
    retry: op(),
    sendInstruction: vi.fn(async () => true),
    copyObservation: op(),
    newConsultation: vi.fn(),
    setSelectedModelId: vi.fn(),
    setTeleconsult: op(),
    restoreRecoverable: vi.fn(),
  };
}

let controller: ReturnType<typeof fakeController>;

// The clock reads the time: the listening row is rendered at this instant.
const NOW = 1_800_000_000_000;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.clear();
  controller = fakeController();
  setAmbientController(controller as unknown as AmbientController);
  AmbientSessionStore.getState().cancelToIdle();
  AuthStore.setState({ isAuthenticated: false, user: null });
});
afterEach(() => {
  setAmbientController(null);
  vi.useRealTimers();
});

const at = (status: AmbientStatus, extra: Record<string, unknown> = {}) =>
  act(() => AmbientSessionStore.setState({ status, ...extra }));

describe("AmbientWidgetPage", () => {
  it.each<[AmbientStatus, Record<string, unknown>, string[]]>([
    ["idle", {}, ["Modèle :", "Prêt", "Ctrl+Shift+A", "démarre l’écoute", "Session locale"]],
    [
      "listening",
      { modelName: "Bilan", listeningStartedAt: NOW - 75_000 },
      ["01:15", "Bilan", "Terminer", "Téléconsultation"],
    ],
    ["generating", { modelName: "Bilan" }, ["Génération…", "Annuler"]],
    ["success", {}, ["Observation insérée", "Ouvrir dans Orvane"]],
    ["error", {}, ["Erreur de génération", "Réessayer", "Abandonner"]],
    [
      "error",
      { errorMessage: "Micro absent.", recordingSessionId: "s1" },
      ["Micro absent.", "Relancer"],
    ],
  ])("shows %s %o", (status, extra, texts) => {
    render(<AmbientWidgetPage />);
    at(status, extra);
    for (const text of texts) expect(screen.getByText(text, { exact: false })).toBeInTheDocument();
  });

  it("names the signed-in user, else the e-mail", () => {
    AuthStore.setState({
      isAuthenticated: true,
      user: { id: "u1", email: "dr@exemple.fr", firstName: "Jeanne", lastName: "Roux" },
    });
    render(<AmbientWidgetPage />);
    expect(screen.getByText("Connecté · Jeanne Roux", { exact: false })).toBeInTheDocument();
  });

  it("starts from the mark left before it listened, 50 ms after mount", async () => {
    localStorage.setItem(AMBIENT_WIDGET_PENDING_KEY, "toggle");
    render(<AmbientWidgetPage />);
    expect(localStorage.getItem(AMBIENT_WIDGET_PENDING_KEY)).toBeNull();
    expect(controller.start).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(controller.start).toHaveBeenCalled();
  });

  it("with the phone as source, listens as « Téléphone » and offers no stop of its own", async () => {
    localStorage.setItem(REMOTE_AUDIO_SOURCE_KEY, "phone");
    localStorage.setItem(AMBIENT_WIDGET_PENDING_KEY, "toggle");
    render(<AmbientWidgetPage />);
    await act(() => vi.advanceTimersByTimeAsync(50));
    expect(AmbientSessionStore.getState()).toMatchObject({
      status: "listening",
      modelName: "Téléphone",
    });
    expect(screen.getByText("Consultation ambiante depuis le téléphone")).toBeInTheDocument();
    expect(screen.getByText("Arrêt depuis le téléphone")).toBeInTheDocument();
    expect(screen.queryByText("Terminer")).toBeNull();
    expect(controller.finish).not.toHaveBeenCalled();
  });

  it("returns to idle 8 s after a delivery", async () => {
    render(<AmbientWidgetPage />);
    at("success", { observationText: "Examen normal." });
    await act(() => vi.advanceTimersByTimeAsync(SUCCESS_RESET_MS - 1));
    expect(AmbientSessionStore.getState().status).toBe("success");
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(AmbientSessionStore.getState().status).toBe("idle");
  });

  it.each<[AmbientStatus, string, keyof ReturnType<typeof fakeController>]>([
    ["idle", "Démarrer l’écoute ambiante", "start"],
    ["listening", "Terminer", "finish"],
    ["listening", "Fermer", "cancel"],
    ["generating", "Annuler", "cancel"],
    ["error", "Abandonner", "cancel"],
    ["error", "Réessayer", "retry"],
  ])("%s: %s calls %s", async (status, button, operation) => {
    render(<AmbientWidgetPage />);
    at(status);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: button })));
    expect(controller[operation]).toHaveBeenCalled();
  });
});

describe("the settings event", () => {
  const current = { shortcut: "Ctrl+Shift+A", movable: true, blurUnfocused: true };
  it.each([
    ["nothing", null, current],
    ["not an object", "movable", current],
    ["an empty shortcut", { shortcut: "" }, current],
    ["wrong types", { movable: "no", blurUnfocused: 0, shortcut: 3 }, current],
    [
      "new values",
      { shortcut: "Alt+C", movable: false, blurUnfocused: false },
      { shortcut: "Alt+C", movable: false, blurUnfocused: false },
    ],
  ])("applies %s", (_name, payload, expected) => {
    expect(applyWidgetSettings(current, payload)).toEqual(expected);
  });
});

describe("the teleconsultation setting from the main window", () => {
  it.each<[string, Record<string, unknown>, boolean, boolean]>([
    ["listening with it already", { status: "listening", listeningSystemAudio: true }, true, false],
    ["listening without it", { status: "listening", listeningSystemAudio: false }, true, true],
    ["idle, the setting unchanged", { status: "idle" }, false, false],
    ["idle, the setting changed", { status: "idle" }, true, true],
  ])("%s: switched %s", (_name, session, on, switched) => {
    SettingsStore.setState({ ambientTeleconsultation: false });
    AmbientSessionStore.setState(session);
    const setTeleconsult = vi.fn(async () => undefined);
    followTeleconsultation(on, { setTeleconsult });
    expect(setTeleconsult.mock.calls).toEqual(switched ? [[on]] : []);
  });
});
