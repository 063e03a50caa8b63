import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ambientModelOptions, type AmbientConsultation } from "../consultation";
import { MobileHomeWorkspace, type MobileHomeWorkspaceProps } from "./mobile-home-workspace";

afterEach(cleanup);

const consultation = {
  modelOptions: ambientModelOptions([
    { id: "t1", name: "Suivi", content: "" },
    { id: "t2", name: "SOAP", content: "", isDefault: true },
  ]),
  selectedModelId: null,
  setSelectedModelId: vi.fn(),
  start: vi.fn(async () => undefined),
} as unknown as AmbientConsultation;

function mount(props: Partial<MobileHomeWorkspaceProps>) {
  const all: MobileHomeWorkspaceProps = {
    mode: "dictation",
    onSwitchMode: vi.fn(),
    tab: "dictation",
    onTabChange: vi.fn(),
    onStartDictation: vi.fn(),
    inAppDisabled: false,
    consultation,
    renderRecent: (list) => <p>{`${list.kind}: ${list.title}`}</p>,
    ...props,
  };
  render(<MobileHomeWorkspace {...all} />);
  return all;
}

describe("MobileHomeWorkspace", () => {
  it("lists the templates with the default one marked and starts a consultation", () => {
    mount({ tab: "consultation" });
    const options = screen.getAllByRole("option").map((o) => o.textContent);
    expect(options).toEqual(["Sélection auto · SOAP", "Suivi", "SOAP · Défaut"]);
    expect(screen.getByText("ambient_transcription: Consultations récentes")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Démarrer l’écoute ambiante" }));
    expect(consultation.start).toHaveBeenCalled();
    expect(screen.getByRole("tabpanel").getAttribute("aria-labelledby")).toBe(
      "workspace-tab-consultation",
    );
  });

  it.each([
    ["dictation", false, "Démarrer la dictée", "voice_dictation: Historique — Dictée vocale"],
    ["assistant", false, "Démarrer la dictée", "assistant: Historique — Assistant IA"],
    [
      "dictation",
      true,
      "Dictée in-app indisponible — une dictée hors application est en cours",
      "voice_dictation: Historique — Dictée vocale",
    ],
  ] as const)("in %s mode, disabled %s, offers %s", (mode, disabled, label, recent) => {
    const props = mount({ mode, inAppDisabled: disabled });
    const orb = screen.getByRole("button", { name: label });
    expect((orb as HTMLButtonElement).disabled).toBe(disabled);
    expect(screen.getByText(recent)).toBeTruthy();
    expect(screen.queryByText("Aperçu du rendu") !== null).toBe(mode === "assistant");
    fireEvent.click(orb);
    expect(props.onStartDictation).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });
});
