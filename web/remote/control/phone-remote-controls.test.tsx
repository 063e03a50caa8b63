import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ActivityMode } from "../../dictation";
import { SettingsStore } from "../../shared/settings";
import { ToastStore } from "../../shared/ui";
import { PhoneRemoteControls } from "./phone-remote-controls";

const phone = vi.hoisted(() => ({
  recording: false,
  mode: null as ActivityMode | null,
  start: null as unknown as import("vitest").Mock<(mode: ActivityMode) => Promise<void>>,
  stop: null as unknown as import("vitest").Mock<() => Promise<string>>,
}));

vi.mock("./phone-recorder", () => ({
  getPhoneRemoteRecorder: () => ({
    isRecording: () => phone.recording,
    currentMode: () => phone.mode,
    start: (mode: ActivityMode) => phone.start(mode),
    stop: () => phone.stop(),
  }),
}));

const session = { machineId: "ws-tauri", machineName: "Ordinateur de Claire", pairedAt: "" };
const settle = () => act(() => Promise.resolve());

describe("the paired phone's controls", () => {
  beforeEach(() => {
    phone.recording = false;
    phone.mode = null;
    phone.start = vi.fn(async (mode: ActivityMode) => {
      phone.recording = true;
      phone.mode = mode;
    });
    phone.stop = vi.fn(async () => {
      phone.recording = false;
      phone.mode = null;
      return "";
    });
    SettingsStore.setState({ mode: "dictation" });
    ToastStore.setState({ toasts: [] });
  });
  afterEach(() => vi.restoreAllMocks());

  it("dictates in the chosen mode and locks the tabs and the mode while recording", async () => {
    render(<PhoneRemoteControls session={session} />);
    expect(screen.getByText("Prêt à dicter vers le Mac")).toBeTruthy();
    fireEvent.click(screen.getByRole("switch", { name: /Basculer vers le mode/ }));
    fireEvent.click(screen.getByRole("button", { name: "Démarrer l’assistant vers le Mac" }));
    await settle();
    expect(phone.start).toHaveBeenCalledWith("assistant");
    expect(screen.getByText("Dictée depuis le téléphone")).toBeTruthy();
    expect(screen.getByRole("tab", { name: "Consultation" }).hasAttribute("disabled")).toBe(true);
    expect(
      screen.getByRole("switch", { name: /Basculer vers le mode/ }).hasAttribute("disabled"),
    ).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Arrêter la dictée" }));
    await settle();
    expect(phone.stop).toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Démarrer l’assistant vers le Mac" })).toBeTruthy();
  });

  it("listens to a consultation from its tab", async () => {
    render(<PhoneRemoteControls session={session} />);
    fireEvent.click(screen.getByRole("tab", { name: "Consultation" }));
    expect(screen.getByText("Consultation ambiante vers le Mac")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Démarrer l’écoute vers le Mac" }));
    await settle();
    expect(phone.start).toHaveBeenCalledWith("consultation");
    expect(screen.getByText("Écoute depuis le téléphone")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Arrêter l’écoute" })).toBeTruthy();
  });

  it.each([
    ["the error's message", new Error("Permission refusée"), "Permission refusée"],
    ["a fallback without one", new Error(""), "Impossible de démarrer le micro."],
  ])("on a failed start, is idle again and tells %s", async (_, error, description) => {
    phone.start = vi.fn(async () => {
      throw error;
    });
    render(<PhoneRemoteControls session={session} />);
    fireEvent.click(screen.getByRole("button", { name: "Démarrer la dictée vers le Mac" }));
    await settle();
    expect(screen.getByText("Prêt à dicter vers le Mac")).toBeTruthy();
    expect(ToastStore.getState().toasts).toMatchObject([
      { title: "Micro téléphone indisponible", description, variant: "destructive" },
    ]);
  });

  it("stops a running recording before unpairing", async () => {
    const order: string[] = [];
    const stop = phone.stop;
    phone.stop = vi.fn(async () => {
      order.push("stop");
      return stop();
    });
    render(<PhoneRemoteControls session={session} onUnpair={() => order.push("unpair")} />);
    fireEvent.click(screen.getByRole("button", { name: "Démarrer la dictée vers le Mac" }));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Désappareiller" }));
    await settle();
    expect(order).toEqual(["stop", "unpair"]);
  });
});
