import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  ActivityStore,
  type Activity,
  type OccupancyClaim,
  type RecordingCoordinator,
} from "../dictation";
import { DocumentStore, normalizeLocalDocument, type DocumentRecord } from "../workspace";
import { activitySummaryOf, applyDataSyncEvent, parseDataSyncEvent } from "./events";
import { createDataSyncSink, DATA_SYNC_TEXTS } from "./sink";

const doc = (id: string, title = "T"): DocumentRecord =>
  normalizeLocalDocument({ id, title, htmlContent: "<p>x</p>", updatedAt: "2026-12-01" })!;

const live = (mode: Activity["mode"], id = `live-${mode}`): Activity => ({
  id,
  mode,
  surface: "in-app",
  workstationId: "ws-tauri",
  workstationKind: "tauri",
  documentId: "open",
  startedAt: "2026-12-01T10:00:00.000Z",
  seedText: "",
  liveText: "",
  committedText: "",
  status: "recording",
});

const holder = (workstationId: string, mode: Activity["mode"]): OccupancyClaim => ({
  workstationId,
  workstationKind: "web-desktop",
  mode,
  surface: "in-app",
  activityId: "theirs",
});

function setup(running: Activity[] = [], known: string[] = []) {
  const stop = vi.fn(async () => undefined);
  const coordinator = {
    getLiveInAppClassic: () => running.find((a) => a.mode !== "consultation") ?? null,
    getLiveInAppAmbient: () => running.find((a) => a.mode === "consultation") ?? null,
    getActivity: (id: string) => (known.includes(id) ? live("dictation", id) : null),
    stop,
  } as unknown as RecordingCoordinator;
  const notify = vi.fn();
  const occupancy = { get: vi.fn(async (): Promise<OccupancyClaim | null> => null) };
  const listDocuments = vi.fn(async () => [doc("fresh")]);
  const getDocument = vi.fn(async (id: string) => doc(id, "Relu"));
  let scope = "user:1";
  const sink = createDataSyncSink({
    coordinator: () => coordinator,
    workstationId: "ws-tauri",
    occupancy,
    listDocuments,
    getDocument,
    scope: () => scope,
    notify,
    schedule: (flush) => (flushes.push(flush), undefined),
  });
  const flushes: (() => void)[] = [];
  const flush = () => flushes.splice(0).forEach((f) => f());
  const apply = (frame: unknown) => applyDataSyncEvent(parseDataSyncEvent(frame)!, sink);
  return {
    sink,
    stop,
    notify,
    occupancy,
    listDocuments,
    getDocument,
    apply,
    flush,
    switchAccount: () => (scope = "user:2"),
  };
}

beforeEach(() => {
  DocumentStore.setState({ documents: [doc("a"), doc("b")], openDocumentId: "open" });
  ActivityStore.getState().resetForDocument();
});

describe("the main window's sink", () => {
  it("upserts a document in place or first, and removes one by id", () => {
    const { apply } = setup();
    apply({ type: "document.updated", document: { id: "b", title: "Neuf" } });
    apply({ type: "document.created", payload: { id: "c" } });
    apply({ type: "document.deleted", document_id: "a" });
    expect(DocumentStore.getState().documents.map((d) => [d.id, d.title])).toEqual([
      ["c", "Sans titre"],
      ["b", "Neuf"],
    ]);
  });

  it.each([
    ["of the open document, from elsewhere", "open", [], ["theirs"]],
    ["of another document", "other", [], []],
    ["without document", undefined, [], []],
    ["that this page runs itself (its echo)", "open", ["theirs"], []],
  ])("shows an activity %s only when it belongs there", (_name, documentId, known, shown) => {
    const { apply, flush } = setup([], known);
    const activity = { ...live("assistant", "theirs"), documentId, status: "stopped" };
    apply({ type: "activity.updated", activity });
    flush();
    expect(ActivityStore.getState().activities.map((a) => a.id)).toEqual(shown);
  });

  it("moves an updated activity to the top, replacing its older entry, once per burst", () => {
    const { apply, flush } = setup();
    const first = { ...live("dictation", "one"), workstationId: "ws-web-mobile" };
    const done: Activity = { ...first, status: "stopped", committedText: "fin" };
    const renders = vi.fn();
    const unsubscribe = ActivityStore.subscribe(renders);
    apply({ type: "activity.created", activity: first });
    apply({ type: "activity.created", activity: { ...first, id: "two" } });
    apply({ type: "activity.updated", activity: done });
    expect(renders).not.toHaveBeenCalled();
    flush();
    unsubscribe();
    const expected = [activitySummaryOf(done), activitySummaryOf({ ...first, id: "two" })];
    expect(ActivityStore.getState().activities).toEqual(expected);
    // Applied one after the other, the same events give the same list.
    ActivityStore.getState().resetForDocument();
    for (const activity of [first, { ...first, id: "two" }, done]) {
      apply({ type: "activity.updated", activity });
      flush();
    }
    expect(ActivityStore.getState().activities).toEqual(expected);
  });

  it("drops gathered activities of a document closed before they are applied", () => {
    const { apply, flush } = setup();
    apply({
      type: "activity.updated",
      activity: { ...live("dictation", "x"), workstationId: "w" },
    });
    DocumentStore.getState().setOpenDocumentId("another");
    flush();
    expect(ActivityStore.getState().activities).toEqual([]);
  });

  it.each([
    ["a free slot", null, ["dictation"], null],
    ["this workstation's own claim", holder("ws-tauri", "assistant"), ["assistant"], null],
    ["a claim elsewhere, nothing live here", holder("ws-web-mobile", "dictation"), [], null],
    [
      "a consultation elsewhere while only a dictation runs here",
      holder("ws-web-mobile", "consultation"),
      ["dictation"],
      null,
    ],
    [
      "a consultation elsewhere",
      holder("ws-web-mobile", "consultation"),
      ["dictation", "consultation"],
      "live-consultation",
    ],
    [
      "an assistant dictation elsewhere",
      holder("ws-web-mobile", "assistant"),
      ["assistant", "consultation"],
      "live-assistant",
    ],
  ] as const)("on %s stops %s", (_name, occupant, modes, stopped) => {
    const t = setup(modes.map((mode) => live(mode)));
    t.apply({ type: "occupancy.changed", slot: "classic", occupant });
    expect(t.stop.mock.calls).toEqual(stopped ? [[stopped]] : []);
    expect(t.notify.mock.calls).toEqual(
      stopped
        ? [[{ title: DATA_SYNC_TEXTS.takenOverTitle, description: DATA_SYNC_TEXTS.takenOver }]]
        : [],
    );
  });
});

describe("the sink after a reconnection", () => {
  it("reloads the list, reads the open document again, and hands a slot held elsewhere on", async () => {
    const t = setup([live("assistant")]);
    t.occupancy.get.mockResolvedValue(holder("ws-web-mobile", "dictation"));
    t.sink.resynchronise!();
    await vi.waitFor(() => expect(t.stop).toHaveBeenCalledWith("live-assistant"));
    expect(t.occupancy.get.mock.calls).toEqual([["classic"]]);
    expect(t.getDocument).toHaveBeenCalledWith("open");
    expect(DocumentStore.getState().documents.map((d) => [d.id, d.title])).toEqual([
      ["open", "Relu"],
      ["fresh", "T"],
    ]);
  });

  it("reads no slot without a live in-app activity, and keeps a slot held here", async () => {
    const idle = setup();
    idle.sink.resynchronise!();
    expect(idle.occupancy.get).not.toHaveBeenCalled();
    const own = setup([live("consultation")]);
    own.occupancy.get.mockResolvedValue(holder("ws-tauri", "consultation"));
    own.sink.resynchronise!();
    await vi.waitFor(() => expect(own.occupancy.get).toHaveBeenCalledWith("ambient"));
    await Promise.resolve();
    expect(own.stop).not.toHaveBeenCalled();
  });

  it("drops what it read once the account has changed, and survives failed reads", async () => {
    const t = setup();
    t.listDocuments.mockImplementation(async () => {
      t.switchAccount();
      return [doc("foreign")];
    });
    t.getDocument.mockRejectedValue(new TypeError("Failed to fetch"));
    t.sink.resynchronise!();
    await vi.waitFor(() => expect(t.getDocument).toHaveBeenCalled());
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(DocumentStore.getState().documents.map((d) => d.id)).toEqual(["a", "b"]);
  });
});
