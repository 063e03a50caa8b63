import { act, render } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastStore } from "../shared/ui";
import type { DocumentRecord } from "../workspace";
import {
  AMBIENT_WIDGET_DELIVERED_EVENT,
  persistAmbientWidgetDeliverPending,
  peekAmbientWidgetDeliverPending,
} from "../windows";
import { fakeSystem, fakeWindow, setAmbientWidgetWindowSystem } from "../windows/testing";
import { useObservationDeliveryToDocument } from "./observation-delivery";
import {
  deliverOrQueueObservation,
  deliverToOpenDocument,
  insertObservation,
  onObservationOutcome,
  proposeDocumentEdits,
  proposeLocatedEdits,
  runNewDictationHandler,
  setDocumentAssistantClient,
  setOpenDocumentHandle,
  type AssistantClient,
  type OpenDocumentHandle,
} from "./open-document";

function fakeHandle(text: string): OpenDocumentHandle & { text: string } {
  const handle = {
    documentId: "doc-1",
    text,
    getPlainText: () => handle.text,
    append: vi.fn((t: string) => void (handle.text += ` ${t}`)),
    fill: vi.fn((t: string) => void (handle.text = t)),
    insertAtCaret: vi.fn(),
    setLivePartial: vi.fn(),
    proposeDiffs: vi.fn(),
    insertObservation: vi.fn(),
    startLiveActivity: vi.fn(),
    completeLiveActivity: vi.fn(),
    failLiveActivity: vi.fn(),
  };
  return handle;
}

const toasts = () => ToastStore.getState().toasts.map((t) => [t.title, t.description]);

beforeEach(() => {
  ToastStore.setState({ toasts: [] });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  setOpenDocumentHandle(null);
  setDocumentAssistantClient(null);
  vi.restoreAllMocks();
});

describe("proposeLocatedEdits", () => {
  it("proposes the edits it finds and counts the missing one", () => {
    const handle = fakeHandle("Toux sèche. Fièvre à 38. Pas de douleur.");
    const edits = [
      { anchorBefore: "", oldText: "Toux sèche", newText: "Toux grasse" },
      { anchorBefore: "", oldText: "introuvable", newText: "x" },
      { anchorBefore: "Fièvre à ", oldText: "38", newText: "39" },
    ];
    expect(proposeLocatedEdits(handle, edits, "consigne")).toBe(true);
    expect(handle.proposeDiffs).toHaveBeenCalledWith([edits[0], edits[2]], "consigne");
    expect(toasts()).toEqual([
      [
        "Modification non appliquée : passage introuvable",
        "1 modification sur 3 concerne un passage introuvable et n’est pas proposée.",
      ],
    ]);
  });

  it("proposes nothing when no edit is found", () => {
    const handle = fakeHandle("abc");
    expect(proposeLocatedEdits(handle, [{ anchorBefore: "", oldText: "z", newText: "" }], "")).toBe(
      false,
    );
    expect(handle.proposeDiffs).not.toHaveBeenCalled();
    expect(toasts()[0]![1]).toMatch(/^Le passage à modifier/);
  });
});

describe("proposeDocumentEdits", () => {
  const client = (over: Partial<AssistantClient>): AssistantClient => ({
    proposeEdits: async () => ({ edits: [], origin: "empty" }),
    editDocument: async (text) => text,
    ...over,
  });

  it.each([
    [
      "targeted edits",
      client({ proposeEdits: async () => ({ edits: [E], origin: "edits" }) }),
      [E],
      null,
    ],
    [
      "a refusal of the guard",
      client({ proposeEdits: async () => ({ edits: [], origin: "guard-rejected" }) }),
      [],
      "Modification refusée",
    ],
    [
      "no targeted edit: whole rewrite",
      client({ editDocument: async () => "Texte réécrit." }),
      [{ anchorBefore: "", oldText: "Texte.", newText: "Texte réécrit." }],
      "Proposition recalculée sur tout le document",
    ],
    ["a rewrite equal to the text", client({ editDocument: async () => " Texte. " }), [], null],
  ])("%s", async (_name, fake, expected, title) => {
    expect(await proposeDocumentEdits("consigne", "Texte.", fake)).toEqual(expected);
    expect(toasts()[0]?.[0] ?? null).toBe(title);
  });
});
const E = { anchorBefore: "", oldText: "Texte", newText: "Note" };

describe("deliverToOpenDocument", () => {
  it("never writes a non-empty document for an assistant instruction: it proposes edits", async () => {
    const handle = fakeHandle("Le patient va bien.");
    setOpenDocumentHandle(handle);
    setDocumentAssistantClient({
      proposeEdits: async () => ({
        edits: [{ anchorBefore: "va ", oldText: "bien", newText: "mieux" }],
        origin: "edits",
      }),
      editDocument: async (t) => t,
    });
    const taken = await deliverToOpenDocument({
      startedOutOfApp: false,
      mode: "assistant",
      rawText: "remplace bien par mieux",
      delta: "remplace bien par mieux",
      recordId: "rec-1",
    });
    expect(taken).toBe(true);
    expect(handle.append).not.toHaveBeenCalled();
    expect(handle.fill).not.toHaveBeenCalled();
    expect(handle.text).toBe("Le patient va bien.");
    expect(handle.proposeDiffs).toHaveBeenCalledWith(
      [{ anchorBefore: "va ", oldText: "bien", newText: "mieux" }],
      "remplace bien par mieux",
    );
    expect(handle.completeLiveActivity).toHaveBeenCalledWith("remplace bien par mieux", "rec-1");
  });

  it.each([
    ["dictation", "Déjà là.", "append"],
    ["assistant", " \u00A0", "fill"],
  ] as const)("%s into %j: %s", async (mode, text, action) => {
    const handle = fakeHandle(text);
    setOpenDocumentHandle(handle);
    await deliverToOpenDocument({ startedOutOfApp: false, mode, rawText: " suite ", delta: null });
    expect(handle[action]).toHaveBeenCalledWith("suite");
    expect(handle.setLivePartial).toHaveBeenCalledWith(null);
  });

  it("takes nothing started out of the application or without an open document", async () => {
    const delivery = { startedOutOfApp: false, mode: "dictation" as const, rawText: "x" };
    expect(await deliverToOpenDocument(delivery)).toBe(false);
    setOpenDocumentHandle(fakeHandle(""));
    expect(await deliverToOpenDocument({ ...delivery, startedOutOfApp: true })).toBe(false);
  });
});

describe("observations", () => {
  function Opened() {
    return <p>ouvert {useParams().id}</p>;
  }
  function Layout({ create }: { create: () => Promise<DocumentRecord> }) {
    useObservationDeliveryToDocument(create);
    return null;
  }

  it.each([
    ["fills an empty document", "  ", "inserted", "Motif : toux."],
    [
      "proposes over the practitioner's notes, without writing them",
      "Notes tapées.",
      "proposed",
      "Notes tapées.",
    ],
  ])("%s and reports it", async (_, before, outcome, after) => {
    const handle = fakeHandle(before);
    setOpenDocumentHandle(handle);
    const reported: string[] = [];
    const stop = onObservationOutcome((o) => reported.push(o));
    expect(await insertObservation("Motif : toux.", null)).toBe(true);
    stop();
    expect(reported).toEqual([outcome]);
    expect(handle.text).toBe(after);
    expect(handle.proposeDiffs).toHaveBeenCalledTimes(outcome === "proposed" ? 1 : 0);
  });

  it("queues an observation without a document, creates one and inserts it when it registers", async () => {
    const create = vi.fn(async () => ({ id: "new-doc" }) as DocumentRecord);
    const view = render(
      <MemoryRouter initialEntries={["/"]}>
        <Layout create={create} />
        <Routes>
          <Route path="/" element={null} />
          <Route path="/documents/:id" element={<Opened />} />
        </Routes>
      </MemoryRouter>,
    );
    expect(await deliverOrQueueObservation("Observation structurée", "rec-9")).toBe(false);
    await act(() => runNewDictationHandler());
    expect(create).toHaveBeenCalledTimes(1);
    expect(view.getByText("ouvert new-doc")).toBeTruthy();

    const handle = fakeHandle("");
    await act(async () => setOpenDocumentHandle(handle));
    expect(handle.fill).toHaveBeenCalledWith("Observation structurée");
    expect(handle.completeLiveActivity).toHaveBeenCalledWith("Observation structurée", "rec-9");
  });

  const mainWindow = (create: () => Promise<DocumentRecord>) =>
    render(
      <MemoryRouter initialEntries={["/"]}>
        <Layout create={create} />
        <Routes>
          <Route path="/" element={null} />
          <Route path="/documents/:id" element={<Opened />} />
        </Routes>
      </MemoryRouter>,
    );

  // The document opened for it is a new route, which runs the hook's effect again: the widget
  // must still hear what became of its observation.
  it("takes the widget's observation left in the mailbox, empties it once a document holds it, and tells the widget", async () => {
    const system = fakeSystem(fakeWindow());
    setAmbientWidgetWindowSystem(system);
    try {
      const create = vi.fn(async () => ({ id: "widget-doc" }) as DocumentRecord);
      const delivery = { observationText: "Examen normal.", recordId: "rec-3" };
      persistAmbientWidgetDeliverPending(delivery);
      const view = mainWindow(create);
      expect(await view.findByText("ouvert widget-doc")).toBeTruthy();
      expect(peekAmbientWidgetDeliverPending()).toEqual(delivery);
      const handle = fakeHandle("");
      await act(async () => setOpenDocumentHandle(handle));
      expect(handle.fill).toHaveBeenCalledWith("Examen normal.");
      expect(peekAmbientWidgetDeliverPending()).toBeNull();
      expect(create).toHaveBeenCalledTimes(1);
      expect(system.emitted.filter((e) => e.event === AMBIENT_WIDGET_DELIVERED_EVENT)).toEqual([
        { event: AMBIENT_WIDGET_DELIVERED_EVENT, payload: { outcome: "inserted" } },
      ]);
    } finally {
      setAmbientWidgetWindowSystem(null);
    }
  });

  // The windows' web process may end between the hand-over and the document: the observation
  // waits in the mailbox for the page's next load.
  it("leaves the mailbox to the next load of a page that went before a document held it", async () => {
    const create = vi.fn(async () => ({ id: `doc-${create.mock.calls.length}` }) as DocumentRecord);
    const delivery = { observationText: "Repos et hydratation.", recordId: null };
    persistAmbientWidgetDeliverPending(delivery);
    const lost = mainWindow(create);
    expect(await lost.findByText("ouvert doc-1")).toBeTruthy();
    lost.unmount();
    expect(peekAmbientWidgetDeliverPending()).toEqual(delivery);

    const reloaded = mainWindow(create);
    expect(await reloaded.findByText("ouvert doc-2")).toBeTruthy();
    const handle = fakeHandle("");
    await act(async () => setOpenDocumentHandle(handle));
    expect(handle.fill).toHaveBeenCalledWith("Repos et hydratation.");
    expect(peekAmbientWidgetDeliverPending()).toBeNull();
  });
});
