import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { Editor } from "@tiptap/core";
import { MemoryRouter, Outlet, Route, Routes, useNavigate } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../account";
import {
  AmbientSessionStore,
  setAmbientController,
  type AmbientController,
} from "../../consultation";
import {
  ActivityStore,
  AssistantSessionStore,
  getOpenDocumentHandle,
  getRecordingCoordinator,
  type Activity,
} from "../../dictation";
import type { LayoutCommands } from "../../shared/layout-commands";
import { REDUCED_MOTION_QUERY } from "../../shared/platform";
import { SettingsStore } from "../../shared/settings";
import { installMatchMedia } from "../../test-support/media";
import type { DocumentRecord } from "../records";
import { documentRepository } from "../repository";
import { DocumentPage, documentActivities, mergeDocumentActivities } from "./document-page";

const stored = (over: Partial<DocumentRecord> = {}): DocumentRecord => ({
  id: "d1",
  documentType: "document",
  title: "Bilan",
  textContent: "Texte",
  htmlContent: "<p>Texte</p>",
  createdAt: "2026-12-16T10:00:00.000Z",
  updatedAt: "2026-12-16T10:00:00.000Z",
  status: "draft" as DocumentRecord["status"],
  ...over,
});

function Leaver() {
  const navigate = useNavigate();
  return <button onClick={() => void navigate("/")}>quitter</button>;
}

function openPage(commands: LayoutCommands = {}) {
  return render(
    <MemoryRouter initialEntries={["/documents/d1"]}>
      <Leaver />
      <Routes>
        <Route path="/" element={<p>accueil</p>} />
        <Route element={<Outlet context={commands} />}>
          <Route path="/documents/:id" element={<DocumentPage />} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  setAmbientController(null);
  AmbientSessionStore.getState().resetToIdle();
  AssistantSessionStore.getState().endSession();
  ActivityStore.getState().resetForDocument();
  installMatchMedia(() => false);
});

/** The page's consultation, its operations noted. */
function fakeConsultation() {
  const calls = {
    start: vi.fn(async () => undefined),
    finish: vi.fn(async () => undefined),
    cancel: vi.fn(async () => undefined),
  };
  setAmbientController({
    restoreRecoverable: () => undefined,
    ...calls,
  } as unknown as AmbientController);
  return calls;
}

const onPhone = () =>
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (iPhone) Mobile");

describe("DocumentPage", () => {
  it.each([
    [
      "a document that is gone",
      new ApiError(404, "Document introuvable"),
      "Ce document est introuvable.",
      "Réessayer",
    ],
    [
      "an expired session",
      new ApiError(401, "expired"),
      "Votre session a expiré",
      "Se reconnecter",
    ],
    [
      "an unreachable service",
      new TypeError("Failed to fetch"),
      "Impossible de joindre le serveur",
      "Réessayer",
    ],
  ])("says what went wrong for %s", async (_name, failure, text, button) => {
    vi.spyOn(documentRepository, "get").mockRejectedValue(failure);
    const openLogin = vi.fn();
    openPage({ openLogin });
    expect(await screen.findByText(new RegExp(text))).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: button }));
    // A session error starts the login at the account portal.
    expect(openLogin).toHaveBeenCalledTimes(button === "Se reconnecter" ? 1 : 0);
  });

  it("registers the open document and saves typing left 300 ms after it at once", async () => {
    vi.spyOn(documentRepository, "get").mockResolvedValue(stored());
    const update = vi
      .spyOn(documentRepository, "update")
      .mockImplementation(async (_id, patch) =>
        stored({ ...patch, updatedAt: "2026-12-16T11:00:00.000Z" }),
      );
    const { container } = openPage();
    await waitFor(() => expect(getOpenDocumentHandle()?.documentId).toBe("d1"));
    const dom = container.querySelector(".orvane-doc-content") as HTMLElement & { editor: Editor };
    act(
      () =>
        void dom.editor.commands.insertContentAt(dom.editor.state.doc.content.size - 1, " tapé"),
    );
    await new Promise((done) => setTimeout(done, 300));
    expect(update).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "quitter" }));
    expect(update).toHaveBeenCalledWith("d1", {
      htmlContent: "<p>Texte tapé</p>",
      textContent: "Texte tapé",
      title: "Bilan",
    });
    expect(getOpenDocumentHandle()).toBeNull();
  });
});

describe("an observation proposed over typed notes", () => {
  const notes = "<p>Toux depuis <strong>trois</strong> jours.</p><p>Pas de fièvre.</p>";

  it.each([
    ["Annuler", notes],
    ["Valider", "<p>Motif : toux.</p>"],
  ])("%s leaves the document as it was, or as proposed", async (button, after) => {
    vi.spyOn(documentRepository, "get").mockResolvedValue(stored({ htmlContent: notes }));
    vi.spyOn(documentRepository, "update").mockImplementation(async (_id, patch) =>
      stored({ ...patch }),
    );
    const { container } = openPage();
    await waitFor(() => expect(getOpenDocumentHandle()?.documentId).toBe("d1"));
    const dom = container.querySelector(".orvane-doc-content") as HTMLElement & { editor: Editor };
    const handle = getOpenDocumentHandle()!;
    act(() =>
      handle.proposeDiffs(
        [{ anchorBefore: "", oldText: handle.getPlainText(), newText: "Motif : toux." }],
        "Consultation ambiante",
      ),
    );
    await waitFor(() => expect(dom.querySelector("del.diff-del")).not.toBeNull());
    const bar = screen.getByRole("toolbar", { name: "Valider ou annuler la suggestion" });
    fireEvent.click(within(bar).getByRole("button", { name: button }));
    expect(dom.editor.getHTML()).toBe(after);
    act(() => ActivityStore.getState().setPendingDiffs(null));
  });
});

describe("the tool rail's round button", () => {
  // mode → the activity started for this document, its seed and its list item's kind
  it.each([
    ["dictation", "dictation", "Texte", "voice_dictation"],
    ["assistant", "assistant", "", "assistant"],
  ] as const)(
    "in %s mode starts a %s for this document, then toggles",
    async (mode, started, seed, kind) => {
      SettingsStore.setState({ mode });
      vi.spyOn(documentRepository, "get").mockResolvedValue(stored());
      const startInApp = vi
        .spyOn(getRecordingCoordinator(), "startInApp")
        .mockResolvedValue({ status: "started", activityId: "a9" });
      const toggle = vi.fn();
      openPage({ toggle, switchMode: vi.fn() });
      const tools = await screen.findByRole("region", { name: "Outils du document" });
      fireEvent.click(within(tools).getByRole("button", { name: "Démarrer la dictée" }));
      await waitFor(() => expect(toggle).toHaveBeenCalledTimes(1));
      expect(startInApp).toHaveBeenCalledWith(started, { documentId: "d1", seedText: seed });
      expect(ActivityStore.getState()).toMatchObject({ liveActivityId: "a9" });
      expect(ActivityStore.getState().activities[0]).toMatchObject({
        id: "a9",
        kind,
        status: "live",
      });
    },
  );
});

describe("the phone's dock and the consultation", () => {
  it("shows a listening consultation's clock and bars, and finishes or cancels it", async () => {
    onPhone();
    const calls = fakeConsultation();
    AmbientSessionStore.getState().startListening("Auto", true, Date.now() - 65_000);
    vi.spyOn(documentRepository, "get").mockResolvedValue(stored());
    openPage();
    const dock = await screen.findByLabelText("Écoute ambiante");
    expect(dock).toHaveTextContent(/En écoute\s*01:0[5-6]/);
    const tones = [...dock.querySelectorAll("[data-tone]")].map((bar) =>
      bar.getAttribute("data-tone"),
    );
    expect(new Set(tones)).toEqual(new Set(["mic", "system"]));
    fireEvent.click(within(dock).getByRole("button", { name: "Terminer" }));
    fireEvent.click(within(dock).getByRole("button", { name: "Annuler" }));
    expect(calls.finish).toHaveBeenCalledTimes(1);
    expect(calls.cancel).toHaveBeenCalledTimes(1);
    expect(calls.start).not.toHaveBeenCalled();
    expect(ActivityStore.getState().activities[0]).toMatchObject({
      kind: "ambient_transcription",
      status: "live",
    });
  });

  it("while the observation is written, shows it generating and the insertion's skeleton", async () => {
    onPhone();
    fakeConsultation();
    AmbientSessionStore.getState().beginGenerating("Toux.", 30);
    vi.spyOn(documentRepository, "get").mockResolvedValue(stored());
    openPage();
    const tools = await screen.findByLabelText("Outils du document");
    expect(within(tools).getByRole("button", { name: /Génération…/ })).toBeDisabled();
    expect(screen.getByLabelText("Insertion de l’observation")).toHaveAttribute(
      "aria-busy",
      "true",
    );
    expect(screen.queryByText("Structuration en cours…")).toBeNull();
    act(() => AssistantSessionStore.getState().setStage("structuring"));
    expect(screen.getByText("Structuration en cours…")).toBeTruthy();
  });

  // the coordinator's answer → the activity followed
  it.each([
    ["started", { status: "started", activityId: "a5" }, "a5"],
    ["already-recording", { status: "already-recording", activityId: "a6" }, "a6"],
  ] as const)("a start answered %s follows the activity and listens", async (_n, answer, id) => {
    onPhone();
    const calls = fakeConsultation();
    vi.spyOn(documentRepository, "get").mockResolvedValue(stored());
    const startInApp = vi.spyOn(getRecordingCoordinator(), "startInApp").mockResolvedValue(answer);
    openPage();
    const tools = await screen.findByLabelText("Outils du document");
    fireEvent.click(
      within(tools).getByRole("button", { name: "Lancer une consultation ambiante" }),
    );
    await waitFor(() => expect(calls.start).toHaveBeenCalledTimes(1));
    expect(startInApp).toHaveBeenCalledWith("consultation", { documentId: "d1", seedText: "" });
    expect(ActivityStore.getState()).toMatchObject({ liveActivityId: id });
    expect(ActivityStore.getState().activities.find((item) => item.id === id)).toMatchObject({
      kind: "ambient_transcription",
      status: "live",
    });
  });
});

describe("the split view on computers", () => {
  it.each([
    [false, true],
    [true, false],
  ])("with reduced motion %s, opens with its animation: %s", async (reduced, animated) => {
    installMatchMedia((query) => reduced && query === REDUCED_MOTION_QUERY);
    vi.spyOn(documentRepository, "get").mockResolvedValue(stored());
    openPage();
    const split = await screen.findByTestId("document-split");
    expect(split.classList.contains("doc-split-enter")).toBe(animated);
  });
});

describe("documentActivities and mergeDocumentActivities", () => {
  const activity = (over: Partial<Activity>): Activity => ({
    id: "a1",
    mode: "dictation",
    surface: "in-app",
    workstationId: "w",
    workstationKind: "desktop",
    documentId: "d1",
    startedAt: "2026-12-16T10:00:00.000Z",
    seedText: "",
    liveText: "",
    committedText: "",
    status: "stopped",
    ...over,
  });

  it("summarises the coordinator's activities, newest first", () => {
    const list = documentActivities("d1", [
      activity({ id: "old", committedText: "  Toux\n sèche  " }),
      activity({ id: "live", status: "recording", startedAt: "2026-12-16T11:00:00.000Z" }),
      activity({ id: "empty", mode: "assistant", startedAt: "2026-12-16T09:00:00.000Z" }),
    ]);
    expect(list.map((item) => [item.id, item.kind, item.summary, item.status])).toEqual([
      ["live", "voice_dictation", "En cours…", "live"],
      ["old", "voice_dictation", "Toux sèche", "done"],
      ["empty", "assistant", "Dictée", "done"],
    ]);
  });

  it("adds only entries whose id and history id are both new", () => {
    const current = documentActivities("d1", [activity({ id: "a1", committedText: "x" })]);
    const same = [{ ...current[0]! }];
    expect(mergeDocumentActivities(current, same)).toBe(current);
    const fresh = [{ ...current[0]!, id: "a2", createdAt: "2026-12-16T12:00:00.000Z" }];
    expect(mergeDocumentActivities(current, fresh).map((item) => item.id)).toEqual(["a2", "a1"]);
  });
});
