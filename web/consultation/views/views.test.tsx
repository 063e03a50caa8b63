import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AmbientConsultation } from "../controller";
import { AmbientSessionStore } from "../session-store";
import { AmbientConsultationTab } from "./consultation-tab";
import { AmbientHomePanel } from "./home-panel";
import { InstructionComposer } from "./instruction-composer";
import { AudioLevelBars } from "./level-bars";
import { BAR_FLOOR, barJitter, barLayout, shapeLevel, stepBars } from "./level-bars-model";

// The clock reads the time: the listening rows are rendered at this instant.
const NOW = 1_800_000_000_000;

afterEach(() => {
  vi.useRealTimers();
  AmbientSessionStore.getState().cancelToIdle();
});

function consultation(overrides: Partial<AmbientConsultation> = {}): AmbientConsultation {
  const op = () => vi.fn(async () => undefined);
  return {
    status: "idle",
    selectedModelId: null,
    modelName: "Bilan",
    observationText: "",
    rawTranscript: "",
    durationSec: 0,
    listeningSystemAudio: false,
    errorMessage: null,
    recordId: null,
    instructionFeedback: null,
    instructionSending: false,
    historyVersion: 0,
    listeningStartedAt: null,
    modelOptions: {
      autoLabel: "Sélection auto · Bilan",
      templates: [
        { id: "t1", name: "Bilan", content: "", isDefault: true },
        { id: "t2", name: "Suivi", content: "" },
      ],
      defaultId: "t1",
    },
    canRetryFromCache: false,
    toggleAmbientShortcut: "Ctrl+Shift+A",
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
    ...overrides,
  };
}

describe("level bars", () => {
  it("puts the microphone on even bars, tallest left, the computer on odd ones, tallest right", () => {
    const bars = barLayout(64, true);
    expect(bars.filter((_, i) => i % 2 === 0).every((b) => b.tone === "mic")).toBe(true);
    expect(bars.filter((_, i) => i % 2 === 1).every((b) => b.tone === "system")).toBe(true);
    // The bell dominates the jitter (0.78..1) at the far ends.
    expect(bars[0]!.gain).toBeGreaterThan(bars[62]!.gain * 2);
    expect(bars[63]!.gain).toBeGreaterThan(bars[1]!.gain * 2);
    expect(barLayout(1, false)).toEqual([{ tone: "mono", gain: barJitter(0) }]);
  });

  it.each([
    ["silence stays at the floor", 0, 0.5, () => BAR_FLOOR],
    ["full level reaches 0.1 + 0.9 × gain", 1, 0.1, (gain: number) => 0.1 + 0.9 * gain],
    ["a non-finite level counts as silence", Number.NaN, 0.1, () => BAR_FLOOR],
  ])("%s", (_name, level, start, expected) => {
    const layout = barLayout(8, false);
    let values = layout.map(() => start);
    for (let frame = 0; frame < 60; frame++) values = stepBars(values, layout, level, 0);
    values.forEach((value, i) => expect(value).toBeCloseTo(expected(layout[i]!.gain), 6));
  });

  it("rises by 78 % and falls by 42 % of the distance per frame", () => {
    const layout = barLayout(2, true);
    const [mic] = stepBars([1, 1], layout, 0, 0);
    expect(mic).toBeCloseTo(1 - 0.42 * (1 - BAR_FLOOR), 9);
    const target = BAR_FLOOR + 0.9 * layout[1]!.gain;
    const [, system] = stepBars([BAR_FLOOR, BAR_FLOOR], layout, 0, 1);
    expect(system).toBeCloseTo(BAR_FLOOR + 0.78 * (target - BAR_FLOOR), 9);
    expect(shapeLevel(0.5)).toBeCloseTo(0.5 ** 0.58, 9);
    expect(shapeLevel(7)).toBe(1);
  });

  it("follows the record's live levels and rests at the floor when not live", () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => frames.push(cb));
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
    const { rerender } = render(<AudioLevelBars live dual barCount={4} />);
    act(() => AmbientSessionStore.getState().setAudioLevel(1, { mic: 1, system: 0 }));
    act(() => frames.shift()!(0));
    const bars = screen.getByTestId("audio-level-bars").children;
    const scaleOf = (i: number) =>
      Number(/scaleY\(([\d.]+)\)/.exec((bars[i] as HTMLElement).style.transform)![1]);
    expect(scaleOf(0)).toBeGreaterThan(0.5);
    expect(scaleOf(1)).toBe(BAR_FLOOR);
    rerender(<AudioLevelBars dual barCount={4} />);
    expect(scaleOf(0)).toBe(BAR_FLOOR);
  });
});

describe("InstructionComposer", () => {
  const field = () =>
    screen.getByPlaceholderText("Ex. : Ajoute le score de Glasgow, reformule la conclusion…");

  it.each([
    ["refused", false, "  Ajoute la TA  "],
    ["accepted", true, ""],
  ])("keeps the text when %s", async (_name, answer, left) => {
    const onSend = vi.fn(async () => answer);
    render(<InstructionComposer onSend={onSend} />);
    fireEvent.change(field(), { target: { value: "  Ajoute la TA  " } });
    await act(async () =>
      fireEvent.click(screen.getByRole("button", { name: "Envoyer l’instruction" })),
    );
    expect(onSend).toHaveBeenCalledWith("Ajoute la TA");
    expect(field()).toHaveValue(left);
  });

  it.each([
    [{ feedback: "accepted" as const }, "Instruction appliquée."],
    [{ feedback: "rejected" as const }, "Instruction refusée. Reformulez ou réessayez."],
    [{ sending: true }, "Application…"],
    [{ dictating: true, onDictate: () => {} }, "Arrêter"],
    [{ onDictate: () => {} }, "Dicter l’instruction"],
  ])("shows %o as %s", (props, text) => {
    render(<InstructionComposer onSend={() => true} {...props} />);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("locks the field while a dictation runs", () => {
    render(<InstructionComposer onSend={() => true} dictating onDictate={() => {}} compact />);
    expect(field()).toBeDisabled();
    expect(field()).toHaveAttribute("rows", "2");
  });
});

type View = "home" | "tab";
const renderView = (view: View, c: AmbientConsultation, onStart = vi.fn()) =>
  view === "home"
    ? render(
        <MemoryRouter>
          <AmbientHomePanel consultation={c} />
        </MemoryRouter>,
      )
    : render(<AmbientConsultationTab consultation={c} onStart={onStart} />);

describe("consultation views", () => {
  it.each<[View, Partial<AmbientConsultation>, string[]]>([
    [
      "home",
      {},
      [
        "Écoutez la conversation médecin–patient : un document est créé, l’observation s’y insère à la fin de l’écoute. Vous pouvez continuer à dicter ailleurs en parallèle.",
        "Prêt à écouter",
        "Modèle :",
        "Sélection auto · Bilan",
        "Bilan · Défaut",
      ],
    ],
    ["tab", {}, ["Document ouvert. Cliquez pour démarrer l’écoute.", "Modèle", "Bilan · Défaut"]],
    [
      "home",
      { status: "listening", listeningStartedAt: NOW - 65_000 },
      [
        "En écoute",
        "01:05",
        "La conversation est enregistrée. Vous pouvez continuer à dicter ailleurs pendant l’écoute.",
        "Bilan",
        "Ctrl+Shift+A",
      ],
    ],
    [
      "home",
      { status: "generating" },
      [
        "Génération en cours…",
        "Rédaction de l’observation structurée à partir de la conversation.",
      ],
    ],
    [
      "tab",
      { status: "generating" },
      ["Génération en cours…", "Rédaction de l’observation. Elle s’insérera dans le document."],
    ],
    [
      "home",
      { status: "error" },
      ["Impossible de générer l’observation.", "Vous pouvez réessayer ou abandonner.", "Réessayer"],
    ],
    [
      "tab",
      { status: "error", errorMessage: "Réseau coupé." },
      [
        "Réseau coupé.",
        "Le document reste vide. Vous pouvez réessayer ou abandonner.",
        "Réessayer",
      ],
    ],
    [
      "tab",
      { status: "error", canRetryFromCache: true },
      [
        "L’audio est encore en cache. Relancer reprend la transcription sans réenregistrer.",
        "Relancer la transcription",
      ],
    ],
    [
      "home",
      { status: "success", observationText: "Examen normal.", rawTranscript: "Bonjour docteur" },
      [
        "Observation",
        "Examen normal.",
        "Transcription brute",
        "Bonjour docteur",
        "Bilan (Défaut)",
        "Modifier avec l’assistant",
      ],
    ],
    ["home", { status: "success" }, ["—"]],
    [
      "tab",
      { status: "success", rawTranscript: "Bonjour" },
      ["Générer à nouveau", "Copier", "Nouvelle consultation", "Transcription brute"],
    ],
  ])("%s %o shows its texts", (view, fields, texts) => {
    vi.useFakeTimers({ now: NOW });
    renderView(view, consultation(fields));
    for (const text of texts)
      expect(screen.getAllByText(text, { exact: true }).length).toBeGreaterThan(0);
  });

  it.each<[View, Partial<AmbientConsultation>, string, keyof AmbientConsultation | "onStart"]>([
    ["home", {}, "Démarrer l’écoute ambiante", "start"],
    ["tab", {}, "Démarrer l’écoute ambiante", "onStart"],
    ["home", { status: "listening" }, "Terminer", "finish"],
    ["tab", { status: "listening" }, "Annuler", "cancel"],
    ["home", { status: "generating" }, "Annuler", "cancel"],
    ["home", { status: "error" }, "Fermer", "cancel"],
    ["tab", { status: "error" }, "Abandonner", "cancel"],
    ["home", { status: "error", canRetryFromCache: true }, "Relancer la transcription", "retry"],
    ["home", { status: "success" }, "Copier", "copyObservation"],
    ["tab", { status: "success" }, "Nouvelle consultation", "newConsultation"],
  ])("%s %o: %s calls %s", (view, fields, button, operation) => {
    const c = consultation(fields);
    const onStart = vi.fn();
    renderView(view, c, onStart);
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(operation === "onStart" ? onStart : c[operation]).toHaveBeenCalled();
  });

  it("regenerates with the template chosen in the bar, which also becomes the selection", () => {
    const c = consultation({ status: "success", selectedModelId: "t1" });
    renderView("home", c);
    fireEvent.change(screen.getByLabelText("Modèle d’observation"), { target: { value: "t2" } });
    fireEvent.click(screen.getByRole("button", { name: "Générer" }));
    expect(c.setSelectedModelId).toHaveBeenCalledWith("t2");
    expect(c.regenerate).toHaveBeenCalledWith("t2");
  });

  it("offers no start while the tab is disabled, and chooses the automatic model by its empty value", () => {
    const c = consultation();
    renderView("home", c);
    fireEvent.change(screen.getByLabelText("Modèle :"), { target: { value: "" } });
    expect(c.setSelectedModelId).toHaveBeenCalledWith(null);
    const onStart = vi.fn();
    render(<AmbientConsultationTab consultation={c} onStart={onStart} disabled />);
    const start = screen.getByRole("button", { name: "Écoute indisponible" });
    expect(start).toBeDisabled();
    expect(within(start.parentElement!).getByLabelText("Modèle")).toBeDisabled();
  });
});
