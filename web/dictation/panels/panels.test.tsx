import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import type { ActivitySummary } from "../activity-list";
import type { OrbState } from "../controls";
import { DocumentDictationDock, type ConsultationStatus } from "./document-dictation-dock";
import { DocumentToolRail, type DocumentToolRailProps } from "./document-tool-rail";
import { dictationTabTexts, liveCaption } from "./texts";

describe("the dictation tab's lines", () => {
  // unavailable, state, assistant, finished activities → status, hint, button
  it.each<[boolean, OrbState, boolean, boolean, [string, string, string]]>([
    [
      true,
      "recording",
      true,
      true,
      ["Orb indisponible", "Tant que le document n’est pas créé.", "Dictée indisponible"],
    ],
    [
      false,
      "recording",
      true,
      false,
      [
        "Instruction en cours…",
        "Cliquez pour arrêter l’enregistrement",
        "Arrêter l’enregistrement",
      ],
    ],
    [
      false,
      "recording",
      false,
      false,
      ["Dictée en cours", "Cliquez l’orb pour terminer", "Arrêter la dictée"],
    ],
    [
      false,
      "structuring",
      false,
      false,
      [
        "Structuration par l’assistant…",
        "Rédaction de l’observation par l’IA",
        "Structuration en cours",
      ],
    ],
    [
      false,
      "transcribing",
      true,
      false,
      ["Transcription…", "Mise au propre de la consigne", "Transcription en cours"],
    ],
    [
      false,
      "transcribing",
      false,
      false,
      ["Transcription…", "Le texte va s’insérer dans le document", "Transcription en cours"],
    ],
    [
      false,
      "idle",
      true,
      true,
      ["Prêt à dicter", "Nouvelle consigne dans ce document", "Démarrer la dictée"],
    ],
    [
      false,
      "idle",
      true,
      false,
      ["Prêt à dicter", "Le texte structuré sera inséré dans le document", "Démarrer la dictée"],
    ],
    [
      false,
      "idle",
      false,
      true,
      ["Prêt à dicter", "Nouvelle dictée dans ce document", "Démarrer la dictée"],
    ],
  ])(
    "unavailable %s, %s, assistant %s, finished %s",
    (unavailable, orbState, assistant, finished, lines) => {
      const texts = dictationTabTexts({
        unavailable,
        orbState,
        assistant,
        hasFinishedActivities: finished,
      });
      expect([texts.status, texts.hint, texts.button]).toEqual(lines);
    },
  );

  // state, assistant, partial → caption
  it.each<[OrbState, boolean, string, string | null]>([
    ["transcribing", true, "toux", "Transcription"],
    ["recording", true, "toux", "Consigne orale"],
    ["recording", false, "toux", "Partiel"],
    ["transcribing", false, "toux", "Partiel"],
    ["recording", false, "  ", null],
    ["structuring", true, "toux", null],
    ["idle", false, "toux", null],
  ])("the live box of %s (assistant %s, %j) is %j", (state, assistant, partial, caption) => {
    expect(liveCaption(state, assistant, partial)).toBe(caption);
  });
});

const item = (id: string, status: ActivitySummary["status"], summary: string): ActivitySummary => ({
  id,
  kind: "assistant",
  summary,
  createdAt: "2026-12-16T10:00:00Z",
  status,
  historyRecordId: `h-${id}`,
});

function rail(extra: Partial<DocumentToolRailProps> = {}) {
  const props: DocumentToolRailProps = {
    tab: "dictation",
    onTabChange: vi.fn(),
    mode: "dictation",
    onSwitchMode: vi.fn(),
    orbState: "idle",
    level: 0,
    orb: { onClick: vi.fn() },
    partialText: "",
    activities: [],
    ...extra,
  };
  const view = render(<DocumentToolRail {...props} />);
  return { props, view };
}

describe("DocumentToolRail", () => {
  // Signed in: the account's records, their audio and their replay are readable.
  beforeEach(() => AuthStore.setState({ isAuthenticated: true, user: { id: "u1" } }));
  afterEach(() => AuthStore.setState(AuthStore.getInitialState(), true));

  // tab, mode → the empty list's text
  it.each<["dictation" | "consultation", "dictation" | "assistant", string]>([
    ["consultation", "assistant", "Les consultations ambiantes de cette note apparaîtront ici."],
    ["dictation", "assistant", "Les consignes Assistant IA de cette note apparaîtront ici."],
    [
      "dictation",
      "dictation",
      "Les dictées de cette note apparaîtront ici. Vous pourrez les rejouer.",
    ],
  ])("on the %s tab in %s mode, an empty list says so", (tab, mode, text) => {
    rail({ tab, mode, consultation: <p>vues de consultation</p> });
    expect(screen.getByText(text)).toBeTruthy();
    expect(!!screen.queryByText("vues de consultation")).toBe(tab === "consultation");
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe(
      tab === "dictation" ? "Dictée" : "Consultation",
    );
  });

  it("lists only finished activities and offers their replay", () => {
    const onReplay = vi.fn();
    rail({
      mode: "assistant",
      activities: [item("a", "live", "En cours…"), item("b", "done", "Motif : toux")],
      onReplay,
    });
    const list = screen.getByRole("list");
    expect(within(list).queryByText("En cours…")).toBeNull();
    fireEvent.click(within(list).getByRole("button", { name: "Rejouer l’analyse" }));
    expect(onReplay).toHaveBeenCalledWith(expect.objectContaining({ id: "b" }));
    expect(screen.getByText("Nouvelle consigne dans ce document")).toBeTruthy();
  });

  it("promises a session without an account no replay, and offers none", () => {
    AuthStore.setState({ isAuthenticated: false, user: null });
    rail({ tab: "dictation", mode: "dictation" });
    expect(screen.getByText("Les dictées de cette note apparaîtront ici.")).toBeTruthy();
    cleanup();
    rail({ mode: "dictation", activities: [item("b", "done", "Motif : toux")], onReplay: vi.fn() });
    const entry = within(screen.getByRole("list"));
    expect(entry.getByText("Motif : toux")).toBeTruthy();
    expect(entry.queryByRole("button", { name: "Rejouer l’analyse" })).toBeNull();
    expect(entry.queryByText("Audio supprimé")).toBeNull();
  });

  // state, extra props → the button is enabled
  it.each<[OrbState, Partial<DocumentToolRailProps>, boolean]>([
    ["idle", {}, true],
    ["recording", {}, true],
    ["transcribing", {}, false],
    ["structuring", {}, false],
    ["idle", { unavailable: true }, false],
    ["idle", { orbDisabled: true }, false],
  ])("the button while %s (%j) is enabled: %s", (orbState, extra, enabled) => {
    const { props } = rail({ orbState, ...extra });
    const button = document.querySelector<HTMLButtonElement>(".mic-orb__btn")!;
    expect(button.disabled).toBe(!enabled);
    fireEvent.click(button);
    expect(props.orb.onClick).toHaveBeenCalledTimes(enabled ? 1 : 0);
  });

  it("shows the partial text under its caption while recording, and switches tabs", () => {
    const { props } = rail({ orbState: "recording", mode: "assistant", partialText: "ajoute" });
    expect(screen.getByText("Consigne orale")).toBeTruthy();
    expect(screen.getByText("ajoute")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Consultation" }));
    expect(props.onTabChange).toHaveBeenCalledWith("consultation");
  });
});

describe("DocumentDictationDock", () => {
  function dock(phone: boolean, consultationStatus: ConsultationStatus, orbState: OrbState) {
    const actions = { start: vi.fn(), finish: vi.fn(), cancel: vi.fn() };
    render(
      <DocumentDictationDock
        phone={phone}
        mode="dictation"
        onSwitchMode={vi.fn()}
        orbState={orbState}
        level={0.5}
        orb={{ onClick: vi.fn() }}
        consultationStatus={consultationStatus}
        elapsedSeconds={75.4}
        systemSound
        onStartConsultation={actions.start}
        onFinishConsultation={actions.finish}
        onCancelConsultation={actions.cancel}
      />,
    );
    return actions;
  }

  // phone, consultation, dictation state → footer, button label (none: no dictation button), locked
  it.each<[boolean, ConsultationStatus, OrbState, string, string | null, boolean]>([
    [true, "listening", "idle", "Écoute ambiante", null, true],
    [true, "idle", "recording", "Outils du document", "Arrêter la dictée", false],
    [true, "generating", "idle", "Outils du document", "Démarrer la dictée", true],
    [false, "idle", "idle", "Outils du document", "Démarrer la dictée", false],
    [false, "listening", "idle", "Outils du document", "Démarrer la dictée", true],
  ])(
    "phone %s, consultation %s, dictation %s",
    (phone, status, orbState, footer, label, locked) => {
      dock(phone, status, orbState);
      expect(screen.getByRole("contentinfo", { name: footer })).toBeTruthy();
      if (label === null) {
        expect(screen.queryByRole("switch")).toBeNull();
        expect(screen.getByText("01:15")).toBeTruthy();
        return;
      }
      const button = screen.getByRole("button", { name: label });
      expect((button as HTMLButtonElement).disabled).toBe(locked);
      expect((screen.getByRole("switch") as HTMLButtonElement).disabled).toBe(locked);
    },
  );

  it.each<[boolean]>([[true], [false]])(
    "ends or cancels a listening consultation, or starts one (phone %s)",
    (phone) => {
      const listening = dock(phone, "listening", "idle");
      fireEvent.click(screen.getByRole("button", { name: "Terminer" }));
      fireEvent.click(screen.getByRole("button", { name: "Annuler" }));
      expect([listening.finish.mock.calls.length, listening.cancel.mock.calls.length]).toEqual([
        1, 1,
      ]);
      cleanup();
      const idle = dock(phone, "idle", "idle");
      fireEvent.click(screen.getByRole("button", { name: "Lancer une consultation ambiante" }));
      expect(idle.start).toHaveBeenCalledTimes(1);
    },
  );
});
