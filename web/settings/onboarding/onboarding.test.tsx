import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DictationStore } from "../../dictation";
import { installMatchMedia } from "../../test-support/media";
import { REDUCED_MOTION_QUERY } from "../../shared/platform";
import { SettingsStore } from "../../shared/settings";
import { templateRepository } from "../../workspace";
import { EditDemo, NEXT_APP_MS, PASTE_DELAY_MS, PasteDemo } from "./demos";
import { OnboardingDialog } from "./onboarding-dialog";
import { ONBOARDING_STORAGE_KEY, OnboardingStore, shouldShowResteCard } from "./onboarding-store";
import { OnboardingResteCard } from "./reste-card";
import { desktopDownloadUrl } from "./step-pages";
import {
  nextOnboardingStep,
  onboardingProgressLabel,
  previousOnboardingStep,
  type OnboardingStep,
} from "./steps";
import { setDrivenByTests } from "../../test-support/driver";
import { EDIT_DEMO, keyCapsOf, PASTE_DEMO } from "./texts";

const preferReducedMotion = (reduced: boolean) =>
  installMatchMedia((query) => reduced && query === REDUCED_MOTION_QUERY);

/** A new start of the program: the run's fields start again, the stored ones are read back. */
async function restart() {
  OnboardingStore.setState({
    open: false,
    step: "welcome",
    overlay: null,
    hideResteSession: false,
  });
  await OnboardingStore.persist.rehydrate();
}

beforeEach(async () => {
  setDrivenByTests(false);
  localStorage.clear();
  preferReducedMotion(false);
  DictationStore.setState({ status: "idle" });
  OnboardingStore.setState({
    status: null,
    skippedSetup: false,
    dismissedReste: false,
    createdTemplate: false,
    createdShortcut: false,
  });
  await restart();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the guide's steps", () => {
  // surface, from → next, and the progress shown there
  it.each<[string, boolean, OnboardingStep, OnboardingStep | "complete", string]>([
    ["web", false, "anywhere", "voice", "Étape 4 sur 8"],
    ["web", false, "setup", "ready", "Étape 8 sur 8"],
    ["web", false, "hds", "setup", "Étape 6 sur 8"],
    ["desktop", true, "anywhere", "edit-anywhere", "Étape 3 sur 8"],
    ["desktop", true, "setup", "keyboard", "Étape 7 sur 8"],
    ["desktop", true, "ready", "complete", ""],
    ["web", false, "modes", "mode-dictation", "Étape 2 sur 8 — détail d’un mode"],
    ["web", false, "keyboard", "welcome", "Étape 1 sur 8"],
  ])("on the %s (desktop %s), next from %s is %s", (_surface, desktop, from, next, label) => {
    expect(nextOnboardingStep(from, desktop)).toBe(next);
    if (next !== "complete") expect(onboardingProgressLabel(next)).toBe(label);
  });

  it.each<[boolean, OnboardingStep, OnboardingStep]>([
    [false, "voice", "anywhere"],
    [true, "voice", "edit-anywhere"],
    [false, "welcome", "welcome"],
  ])("desktop %s: back from %s is %s", (desktop, from, back) => {
    expect(previousOnboardingStep(from, desktop)).toBe(back);
  });

  it("shows the key caps of a combination in French", () => {
    expect(keyCapsOf("Ctrl+Shift+Space")).toEqual(["Ctrl", "Maj", "Espace"]);
    expect(keyCapsOf("Cmd+ArrowUp+K")).toEqual(["Super", "↑", "K"]);
  });

  it.each([
    ["an https address", "https://example.org/app", "https://example.org/app"],
    ["a script address", "javascript:alert(1)", null],
    ["nothing", "", null],
    ["no address", "téléchargement", null],
  ])("links the download card to %s only when it is a web address", (_n, value, expected) => {
    expect(desktopDownloadUrl(value)).toBe(expected);
  });
});

describe("the guide on the web", () => {
  function mount() {
    return render(
      <MemoryRouter>
        <OnboardingDialog />
        <OnboardingResteCard />
      </MemoryRouter>,
    );
  }
  const main = () =>
    screen
      .getByRole("progressbar")
      .closest("[role=dialog]")!
      .querySelector("footer button:last-child")!;

  it("opens at once, walks to the voice step, and a dictation hides it at that step", () => {
    mount();
    expect(screen.getByRole("dialog", { name: "Bienvenue sur Vantrel Orvane" })).toBeTruthy();
    for (let i = 0; i < 5; i++) fireEvent.click(main());
    expect(OnboardingStore.getState().step).toBe("anywhere");
    fireEvent.click(main());
    expect(screen.getByRole("progressbar").getAttribute("aria-valuetext")).toBe("Étape 4 sur 8");
    act(() => DictationStore.setState({ status: "recording" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => DictationStore.setState({ status: "idle" }));
    expect(screen.getByRole("dialog", { name: "Votre voix" })).toBeTruthy();
  });

  it("waits for a replay in a page under a test driver", () => {
    setDrivenByTests(true);
    mount();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(OnboardingStore.getState().status).toBeNull();
    act(() => OnboardingStore.getState().replay());
    expect(screen.getByRole("dialog", { name: "Bienvenue sur Vantrel Orvane" })).toBeTruthy();
  });

  it("is skipped by Escape, stays closed at the next start, and the home page shows the card", async () => {
    mount();
    for (let i = 0; i < 6; i++) fireEvent.click(main());
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(OnboardingStore.getState().status).toBe("skipped");
    expect(JSON.parse(localStorage.getItem(ONBOARDING_STORAGE_KEY)!).state.status).toBe("skipped");
    cleanup();

    await act(restart);
    mount();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(
      await screen.findByRole("complementary", { name: "Il vous reste 2 réglages" }),
    ).toBeTruthy();

    // Hidden for this run only; "Ne plus afficher" for good.
    fireEvent.click(screen.getByRole("button", { name: "Masquer cette carte" }));
    expect(screen.queryByRole("complementary")).toBeNull();
    await act(restart);
    fireEvent.click(screen.getByRole("button", { name: "Ne plus afficher" }));
    await act(restart);
    expect(screen.queryByRole("complementary")).toBeNull();
  });

  it("counts only what is left: a template made on its page is no longer asked for", async () => {
    OnboardingStore.setState({ status: "skipped" });
    const made = await templateRepository.create({
      name: "Bilan",
      content: "<p>Patient.</p>",
      documentType: "letter",
      description: "",
    });
    mount();
    const card = await screen.findByRole("complementary", { name: "Il vous reste 1 réglage" });
    expect(card.textContent).not.toContain("Créer un modèle de document");
    expect(card.textContent).toContain("Ajouter un raccourci texte");
    await templateRepository.delete(made.id);
  });

  it("closes as seen after the last step, and a replay skipped keeps it seen", () => {
    OnboardingStore.setState({ status: "seen" });
    OnboardingStore.getState().replay();
    mount();
    fireEvent.click(screen.getByRole("button", { name: "Fermer le guide" }));
    expect(OnboardingStore.getState()).toMatchObject({ open: false, status: "seen" });
  });
});

describe("the setup step", () => {
  it.each<[string, () => void, boolean]>([
    ["nothing created", () => undefined, true],
    ["a template created", () => OnboardingStore.getState().markCreatedTemplate(), false],
    ["a shortcut created", () => OnboardingStore.getState().markCreatedShortcut(), false],
  ])(
    "left with %s, marks the setup skipped and shows the card only when nothing was made",
    (_name, create, skipped) => {
      const guide = OnboardingStore.getState();
      guide.openGuide();
      OnboardingStore.setState({ step: "setup" });
      create();
      guide.leaveSetup(false);
      guide.goNext(false);
      const after = OnboardingStore.getState();
      expect(after).toMatchObject({ open: false, status: "seen", skippedSetup: skipped });
      expect(shouldShowResteCard(after)).toBe(skipped);
    },
  );
});

describe("the demonstrations", () => {
  it("pastes the sample after a pause, then moves to the next application", () => {
    vi.useFakeTimers();
    render(<PasteDemo />);
    const app = () => screen.getByTestId("paste-demo-app").dataset.app;
    expect(screen.queryByText(PASTE_DEMO.sample)).toBeNull();
    act(() => vi.advanceTimersByTime(PASTE_DELAY_MS));
    expect(screen.getByText(PASTE_DEMO.sample)).toBeTruthy();
    act(() => vi.advanceTimersByTime(NEXT_APP_MS));
    expect(app()).toBe("Page web");
    fireEvent.click(screen.getByRole("tab", { name: "E-mail" }));
    expect(app()).toBe("E-mail");
    expect(screen.queryByText(PASTE_DEMO.sample)).toBeNull();
  });

  // application → what its pictured window shows around the pasted sample
  it.each([
    ["Word", ["Compte-rendu.docx — Word", "Accueil", "Révision", "Observation"]],
    ["Page web", ["Espace médecin", "Connecté", "Note de consultation", "https://consultation."]],
    ["Logiciel métier", ["Dossier patient", "Cabinet", "N° SS", "Observation"]],
    ["E-mail", ["Nouveau message", "À", "Objet", "secretariat@"]],
  ])("pictures %s as its window, the sample in its field", (app, texts) => {
    preferReducedMotion(true);
    render(<PasteDemo />);
    fireEvent.click(screen.getByRole("tab", { name: app }));
    const window = screen.getByTestId("paste-demo-app");
    for (const text of texts) expect(window).toHaveTextContent(text);
    expect(within(window).getByText(PASTE_DEMO.sample)).toBeTruthy();
  });

  it("shows the toggle's combination as key caps", () => {
    SettingsStore.getState().setShortcut("toggleDictation", "Ctrl+Shift+Space");
    render(<PasteDemo />);
    expect(screen.getAllByText(/^(Ctrl|Maj|Espace)$/).map((k) => k.textContent)).toEqual([
      "Ctrl",
      "Maj",
      "Espace",
    ]);
  });

  it("with reduced motion shows the outcomes at once and stays still", () => {
    preferReducedMotion(true);
    vi.useFakeTimers();
    render(
      <>
        <PasteDemo />
        <EditDemo />
      </>,
    );
    expect(screen.getByText(PASTE_DEMO.sample)).toBeTruthy();
    expect(screen.getByTestId("edit-demo").dataset.phase).toBe("done");
    expect(vi.getTimerCount()).toBe(0);
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByTestId("paste-demo-app").dataset.app).toBe("Word");
  });

  it("runs the edit loop through its cards and leaves no timer once closed", () => {
    vi.useFakeTimers();
    const { unmount } = render(<EditDemo />);
    const phase = () => screen.getByTestId("edit-demo").dataset.phase;
    // Each wait starts once the page shows the previous one.
    const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
    wait(700);
    expect(phase()).toBe("typing");
    for (let i = 0; i < EDIT_DEMO.dictated.length; i++) wait(16);
    expect(screen.getByText(EDIT_DEMO.dictated)).toBeTruthy();
    wait(700);
    expect(phase()).toBe("confirm");
    wait(1_600);
    expect(screen.getByText(EDIT_DEMO.validate).dataset.pressed).toBe("true");
    wait(500);
    expect(phase()).toBe("done");
    expect(screen.getByText(EDIT_DEMO.added)).toBeTruthy();
    wait(2_800);
    expect(phase()).toBe("idle");
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
