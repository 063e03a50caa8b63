import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../account";
import type { DocumentInput, DocumentPatch, DocumentRecord } from "../workspace";
import { ActivityRepository, applyActivityText, composeText, createActivity } from "./activity";
import { LocalOccupancy, OccupancyClient, type OccupancyClaim } from "./occupancy";
import { buildRecordingCoordinator, type CoordinatorDocuments } from "./recording-coordinator";

class FakeDocuments implements CoordinatorDocuments {
  docs = new Map<string, DocumentRecord>();
  failCreate = false;
  private next = 0;
  seed(id: string, textContent: string) {
    this.docs.set(id, {
      id,
      documentType: "orvane",
      title: "T",
      textContent,
      htmlContent: "",
      createdAt: "",
      updatedAt: "",
      status: "draft",
    } as DocumentRecord);
  }
  async get(id: string) {
    const doc = this.docs.get(id);
    if (!doc) throw new ApiError(404, "Document introuvable");
    return { ...doc };
  }
  async create(input: DocumentInput) {
    if (this.failCreate) throw new Error("disque plein");
    const id = `doc-${++this.next}`;
    this.seed(id, input.textContent ?? "");
    return this.get(id);
  }
  async update(id: string, patch: DocumentPatch) {
    const doc = { ...(await this.get(id)), ...patch };
    this.docs.set(id, doc);
    return doc;
  }
}

const web = { id: "ws-web-desktop", kind: "web-desktop" };
const desktop = { id: "ws-tauri", kind: "tauri" };

function setup(occupancy = new OccupancyClient({ hasAccessToken: () => false })) {
  const documents = new FakeDocuments();
  let id = 0;
  const coordinator = buildRecordingCoordinator({
    workstation: desktop,
    documents,
    activities: new ActivityRepository(),
    occupancy,
    newId: () => `act-${++id}`,
  });
  return { coordinator, documents, occupancy };
}

const holder = (workstation = web): OccupancyClaim => ({
  workstationId: workstation.id,
  workstationKind: workstation.kind,
  mode: "dictation",
  surface: "out-of-app",
  activityId: "other",
});

describe("activity texts", () => {
  it.each([
    ["", "bonjour", "bonjour"],
    ["Motif", "", "Motif"],
    ["Motif", "toux", "Motif toux"],
    ["Motif ", "toux", "Motif toux"],
    ["Motif", "\ntoux", "Motif\ntoux"],
  ])("compose %j + %j", (seed, live, expected) => expect(composeText(seed, live)).toBe(expected));

  it("partial, committed and generated texts, and a stopped activity refuses text", () => {
    let a = createActivity({
      id: "a",
      mode: "dictation",
      surface: "out-of-app",
      workstation: desktop,
      startedAt: "t",
    });
    a = applyActivityText(a, "bon", "partial");
    expect([a.liveText, a.committedText]).toEqual(["bon", ""]);
    a = applyActivityText(a, "bonjour", "committed");
    a = applyActivityText(a, "doc", "partial");
    expect([a.liveText, a.committedText]).toEqual(["bonjour doc", "bonjour"]);
    a = applyActivityText(a, "Texte IA", "generated");
    expect([a.status, a.liveText, a.committedText]).toEqual(["generating", "Texte IA", "Texte IA"]);
    expect(() => applyActivityText({ ...a, status: "stopped" }, "x", "partial")).toThrow(
      "Impossible d’écrire dans une activité arrêtée.",
    );
  });

  it.each([
    ["in-app", undefined, "Une activité in-app exige un document."],
    ["out-of-app", "doc", "Une activité hors-app n’a pas de document Orvane."],
  ] as const)("a %s activity with document %j is refused", (surface, documentId, message) =>
    expect(() =>
      createActivity({
        id: "a",
        mode: "dictation",
        surface,
        documentId,
        workstation: desktop,
        startedAt: "t",
      }),
    ).toThrow(message),
  );
});

describe("RecordingCoordinator", () => {
  it("one live dictation per slot; an in-app start is refused during an out-of-app one", async () => {
    const { coordinator } = setup();
    const out = await coordinator.startOutOfApp("dictation");
    expect(out).toEqual({ status: "started", documentId: undefined, activityId: "act-1" });
    expect(await coordinator.startOutOfApp("assistant")).toEqual({
      status: "already-recording",
      activityId: "act-1",
    });
    expect(await coordinator.startInApp("dictation")).toEqual({
      status: "in-app-controls-disabled",
    });
    expect(await coordinator.startInApp("consultation")).toEqual({
      status: "in-app-controls-disabled",
    });
    await coordinator.stop("act-1");
    expect(coordinator.areInAppControlsDisabled()).toBe(false);
    expect((await coordinator.startInApp("dictation")).status).toBe("started");
  });

  it("a slot held by another workstation is a conflict until stolen", async () => {
    const local = new LocalOccupancy();
    local.claim("classic", holder());
    const { coordinator } = setup(new OccupancyClient({ hasAccessToken: () => false, local }));
    expect(await coordinator.startOutOfApp("dictation")).toEqual({
      status: "occupancy-conflict",
      occupant: holder(),
    });
    expect((await coordinator.startOutOfApp("dictation", { stealOccupancy: true })).status).toBe(
      "started",
    );
    expect(local.get("classic")?.workstationId).toBe("ws-tauri");
  });

  it("a claim is released again when the new document cannot be created", async () => {
    const { coordinator, documents, occupancy } = setup();
    documents.failCreate = true;
    await expect(coordinator.startInApp("dictation")).rejects.toThrow("disque plein");
    expect(occupancy.local.get("classic")).toBeNull();
  });

  it("stopping an unknown activity does nothing; stopping frees the slot", async () => {
    const { coordinator, occupancy } = setup();
    await coordinator.stop("nobody");
    const started = await coordinator.startOutOfApp("dictation");
    expect(occupancy.local.get("classic")).not.toBeNull();
    await coordinator.stop(started.status === "started" ? started.activityId : "");
    expect(occupancy.local.get("classic")).toBeNull();
  });

  it.each([
    // [document text before, seed option, texts applied, document text after]
    ["Antécédents", undefined, ["toux"], "Antécédents toux"],
    ["", undefined, ["toux", "toux sèche"], "toux sèche"],
    ["", undefined, ["toux"], "toux"],
  ])("into a document holding %j", async (before, seedText, texts, after) => {
    const { coordinator, documents } = setup();
    documents.seed("d1", before);
    const started = await coordinator.startInApp("dictation", { documentId: "d1", seedText });
    const id = started.status === "started" ? started.activityId : "";
    for (const text of texts) await coordinator.applyLiveText(id, text, "partial");
    expect(documents.docs.get("d1")?.textContent).toBe(after);
  });

  it("the user's own text in a document started empty is not overwritten", async () => {
    const { coordinator, documents } = setup();
    const started = await coordinator.startInApp("dictation");
    if (started.status !== "started") throw new Error(started.status);
    await coordinator.applyLiveText(started.activityId, "toux", "partial");
    await documents.update(started.documentId ?? "", { textContent: "Texte tapé à la main" });
    await coordinator.applyLiveText(started.activityId, "toux sèche", "partial");
    expect(documents.docs.get(started.documentId ?? "")?.textContent).toBe("Texte tapé à la main");
  });

  it("listeners hear starts, stops and text changes", async () => {
    const { coordinator } = setup();
    const changes = vi.fn();
    const texts: string[] = [];
    coordinator.onCoordinatorChange(changes);
    coordinator.onActivityChange((a) => texts.push(a.liveText));
    const started = await coordinator.startOutOfApp("dictation");
    const id = started.status === "started" ? started.activityId : "";
    await coordinator.applyLiveText(id, "bonjour", "partial");
    await coordinator.stop(id);
    expect(changes).toHaveBeenCalledTimes(2);
    expect(texts).toEqual(["bonjour"]);
  });
});

describe("OccupancyClient", () => {
  const claim = { ...holder(desktop), activityId: "a1" };
  const client = (answers: (() => unknown)[]) => {
    const calls: string[] = [];
    const fetch = vi.fn(async (path: string, options?: { method?: string; body?: unknown }) => {
      calls.push(`${options?.method ?? "GET"} ${path}`);
      const answer = answers.shift();
      return answer?.();
    });
    return {
      calls,
      occupancy: new OccupancyClient({ fetch: fetch as never, hasAccessToken: () => true }),
    };
  };
  const fail =
    (status: number, body = "") =>
    () => {
      throw new ApiError(status, body);
    };

  it.each([
    [
      "an occupant in the 409 body",
      fail(
        409,
        JSON.stringify({
          message: "occupé",
          occupant: {
            workstation_id: "ws-web-desktop",
            workstation_kind: "web-desktop",
            mode: "dictation",
            surface: "out-of-app",
            activity_id: "x",
          },
        }),
      ),
      "ws-web-desktop",
    ],
    ["a 409 without occupant", fail(409, JSON.stringify({ message: "occupé" })), "ws-tauri"],
    [
      "a 409 with a malformed occupant",
      fail(409, JSON.stringify({ occupant: { workstation_id: 7 } })),
      "ws-tauri",
    ],
    ["a 409 that is not JSON", fail(409, "<html>"), "ws-tauri"],
  ])("%s names the holder", async (_name, answer, holderId) => {
    const { occupancy } = client([answer]);
    const result = await occupancy.claim("classic", claim);
    expect(result.status === "held" && result.occupant.workstationId).toBe(holderId);
  });

  it.each([
    ["404", fail(404), true],
    ["405", fail(405), true],
    ["501", fail(501), true],
    ["502", fail(502), false],
    [
      "a network failure",
      () => {
        throw new TypeError("Failed to fetch");
      },
      false,
    ],
  ])(
    "after %s, the next claim asks the service: %s → local for the page",
    async (_name, answer, pageLocal) => {
      const { occupancy, calls } = client([answer, () => undefined]);
      expect(await occupancy.claim("classic", claim)).toEqual({ status: "acquired" });
      await occupancy.claim("classic", claim);
      expect(calls.length).toBe(pageLocal ? 1 : 2);
      expect(occupancy.isLocal()).toBe(pageLocal);
    },
  );

  it("other failures reach the caller", async () => {
    const { occupancy } = client([fail(422, "slot inconnu")]);
    await expect(occupancy.claim("classic", claim)).rejects.toThrow("slot inconnu");
  });

  it("sends the wire claim, with steal only when taking over", async () => {
    const fetch = vi.fn(async () => undefined);
    const occupancy = new OccupancyClient({ fetch: fetch as never, hasAccessToken: () => true });
    await occupancy.claim("classic", claim, { steal: true });
    await occupancy.release("classic", "ws-tauri");
    expect(fetch.mock.calls).toEqual([
      [
        "/api/v1/voice-recognition/occupancy/classic",
        {
          method: "PUT",
          body: {
            workstation_id: "ws-tauri",
            workstation_kind: "tauri",
            mode: "dictation",
            surface: "out-of-app",
            activity_id: "a1",
            steal: true,
          },
        },
      ],
      ["/api/v1/voice-recognition/occupancy/classic?workstation_id=ws-tauri", { method: "DELETE" }],
    ]);
  });
});
