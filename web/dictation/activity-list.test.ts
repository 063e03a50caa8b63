import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../account";
import { secondsFromNow, tokenWith } from "../account/testing";
import { documentLinkOf } from "../workspace";
import type { Activity } from "./activity";
import { ActivityStore } from "./activity-list";
import { finishLiveAiActivity, finishLiveDictation } from "./live-activity";
import {
  setDocumentAssistantClient,
  setOpenDocumentHandle,
  type AssistantClient,
  type OpenDocumentHandle,
} from "./open-document";
import type { RecordingCoordinator } from "./recording-coordinator";

const list = () => ActivityStore.getState();

beforeEach(() => {
  ActivityStore.setState(ActivityStore.getInitialState(), true);
});

describe("ActivityStore", () => {
  it("starts one live item at a time, reusing a known id", () => {
    list().addActivity({
      id: "old",
      kind: "assistant",
      summary: "fait",
      createdAt: "2026-12-16T09:00:00Z",
      status: "done",
    });
    const first = list().startLiveActivity("voice_dictation");
    const second = list().startLiveActivity("assistant", "act-2");
    expect(second).toBe("act-2");
    expect(list().activities.map((a) => [a.id, a.status])).toEqual([
      ["act-2", "live"],
      ["old", "done"],
    ]);
    expect(list().activities.some((a) => a.id === first)).toBe(false);
    expect(list().startLiveActivity("voice_dictation", "old")).toBe("old");
    expect(list().activities.find((a) => a.id === "old")).toMatchObject({
      kind: "voice_dictation",
      status: "live",
    });
    expect(list().liveActivityId).toBe("old");
  });

  it("completes or fails the live item, with the kind's default failure", () => {
    list().startLiveActivity("voice_dictation", "a");
    list().completeLiveActivity("Texte", "rec-1");
    expect(list().activities[0]).toMatchObject({
      status: "done",
      summary: "Texte",
      historyRecordId: "rec-1",
    });
    expect(list().liveActivityId).toBeNull();
    list().failLiveActivity("ignoré sans élément en cours");
    expect(list().activities[0]!.status).toBe("done");
    list().startLiveActivity("ambient_transcription", "b");
    list().failLiveActivity();
    expect(list().activities[0]).toMatchObject({
      status: "error",
      summary: "Consultation interrompue",
    });
    list().startLiveActivity("voice_dictation", "c");
    list().resetForDocument();
    expect(list()).toMatchObject({ activities: [], liveActivityId: null, pendingDiffs: null });
  });
});

/** A coordinator with one live in-app activity that records what the ending asks of it. */
function coordinatorWith(live: Partial<Activity> | null) {
  const activity =
    live &&
    ({
      id: "act-1",
      mode: "dictation",
      surface: "in-app",
      documentId: "doc-1",
      startedAt: "2026-12-16T10:00:00Z",
      ...live,
    } as Activity);
  const applied: [string, string][] = [];
  const stopped: string[] = [];
  const coordinator = {
    getLiveInAppClassic: () => (activity?.mode === "consultation" ? null : activity),
    getLiveInAppAmbient: () => (activity?.mode === "consultation" ? activity : null),
    applyLiveText: async (_id: string, text: string, phase: string) => {
      applied.push([text, phase]);
      return activity;
    },
    stop: async (id: string) => {
      stopped.push(id);
    },
  } as unknown as RecordingCoordinator;
  return { coordinator, applied, stopped };
}

describe("ending a live activity with its text", () => {
  beforeEach(() => {
    vi.stubGlobal("fetch", async () => new Response("{}"));
    AuthStore.setState({ ...AuthStore.getInitialState(), anonId: "a1", authReady: true }, true);
    AuthStore.getState().initializeFromTokens(
      tokenWith({ uid: "u-1", sub: "u@b.c", exp: secondsFromNow(3600) }),
      "r1",
    );
  });

  it("commits the text, completes the item with a 140-character summary and links the record", async () => {
    const { coordinator, applied, stopped } = coordinatorWith({});
    list().startLiveActivity("voice_dictation", "act-1");
    const text = ` ${"mot ".repeat(50)}\n fin `;
    expect(await finishLiveDictation(text, "rec-1", coordinator)).toBe(true);
    expect(applied).toEqual([[text.trim(), "committed"]]);
    expect(stopped).toEqual(["act-1"]);
    const item = list().activities[0]!;
    expect(item).toMatchObject({ status: "done", historyRecordId: "rec-1" });
    expect(item.summary).toHaveLength(140);
    expect(item.summary.endsWith("…")).toBe(false);
    expect(documentLinkOf("rec-1")).toEqual({
      documentId: "doc-1",
      documentTitle: "",
      activityId: "act-1",
      kind: "voice_dictation",
      summary: item.summary,
      createdAt: "2026-12-16T10:00:00Z",
    });
  });

  type Finish = (text: string, id: string, c: RecordingCoordinator) => Promise<boolean>;
  const ai: Finish = (text, id, c) => finishLiveAiActivity(text, id, {}, c);
  it.each<[string, Finish, string]>([
    ["dictation", finishLiveDictation, "Dictée sans transcription"],
    ["assistant", ai, "Assistant sans transcription"],
    ["consultation", ai, "Consultation sans observation"],
  ])("fails the %s item on an empty text without linking", async (mode, finish, summary) => {
    const { coordinator, applied, stopped } = coordinatorWith({ mode: mode as Activity["mode"] });
    list().startLiveActivity("voice_dictation", "act-1");
    expect(await finish("  \n", "rec-2", coordinator)).toBe(true);
    expect(applied).toEqual([]);
    expect(stopped).toEqual(["act-1"]);
    expect(list().activities[0]).toMatchObject({ status: "error", summary });
    expect(documentLinkOf("rec-2")).toBeNull();
  });

  it("leaves an assistant activity to its own ending", async () => {
    const { coordinator } = coordinatorWith({ mode: "assistant" });
    expect(await finishLiveDictation("texte", "rec", coordinator)).toBe(false);
    expect(await finishLiveDictation("texte", "rec", coordinatorWith(null).coordinator)).toBe(
      false,
    );
  });
});

describe("ending an assistant or consultation activity", () => {
  const BODY = "Motif : toux. Examen normal.";
  const ANSWER = `Motif : toux sèche. ${"Auscultation claire. ".repeat(10)}`;

  function openEditor(documentId: string, text: string) {
    const proposed: [unknown, string][] = [];
    const handle = {
      documentId,
      getPlainText: () => text,
      proposeDiffs: (edits: unknown, label: string) => proposed.push([edits, label]),
    } as unknown as OpenDocumentHandle;
    setOpenDocumentHandle(handle);
    return proposed;
  }

  function assistantProposing(edits: AssistantClient["proposeEdits"]) {
    const client = { proposeEdits: vi.fn(edits), editDocument: vi.fn() };
    setDocumentAssistantClient(client as AssistantClient);
    return client;
  }

  beforeEach(() => {
    vi.stubGlobal("fetch", async () => new Response("{}"));
    return () => {
      setOpenDocumentHandle(null);
      setDocumentAssistantClient(null);
    };
  });

  const located = { anchorBefore: "Motif : ", oldText: "toux", newText: "toux sèche" };

  // mode, instruction, expected proposal (edits, label); a located proposal asks the AI
  it.each<[Activity["mode"], string, unknown, string]>([
    ["assistant", "remplace toux par toux sèche", [located], "remplace toux par toux sèche"],
    [
      "assistant",
      " ",
      [{ anchorBefore: "", oldText: BODY, newText: ANSWER.trim() }],
      ANSWER.trim(),
    ],
    [
      "consultation",
      "ignorée",
      [{ anchorBefore: "", oldText: BODY, newText: ANSWER.trim() }],
      "Consultation ambiante",
    ],
  ])(
    "a %s into a document with text (instruction %j) is proposed, never written",
    async (mode, instruction, edits, label) => {
      const { coordinator, applied, stopped } = coordinatorWith({ mode });
      const proposed = openEditor("doc-1", BODY);
      const client = assistantProposing(async () => ({ edits: [located], origin: "edits" }));
      list().startLiveActivity("assistant", "act-1");
      expect(await finishLiveAiActivity(ANSWER, "rec-3", { instruction }, coordinator)).toBe(true);
      expect(applied).toEqual([]);
      expect(stopped).toEqual(["act-1"]);
      expect(proposed).toEqual([[edits, label]]);
      expect(client.proposeEdits.mock.calls).toEqual(
        label === instruction ? [[{ window: BODY }, instruction]] : [],
      );
      const item = list().activities[0]!;
      expect(item).toMatchObject({ status: "done", historyRecordId: "rec-3" });
      expect(item.summary).toBe(ANSWER.replace(/\s+/g, " ").trim().slice(0, 140));
      expect(documentLinkOf("rec-3")).toMatchObject({ documentId: "doc-1", summary: item.summary });
    },
  );

  // editor document, editor text: each fills the activity's document instead
  it.each<[string, string | null, string]>([
    ["no editor", null, ""],
    ["an empty document", "doc-1", " \u00A0\n"],
    ["another document's editor", "doc-2", BODY],
  ])("with %s the answer fills the document", async (_name, editorDocument, text) => {
    const { coordinator, applied } = coordinatorWith({ mode: "assistant" });
    const proposed = editorDocument ? openEditor(editorDocument, text) : [];
    list().startLiveActivity("assistant", "act-1");
    expect(
      await finishLiveAiActivity(` ${ANSWER}`, "rec-4", { instruction: "x" }, coordinator),
    ).toBe(true);
    expect(applied).toEqual([[ANSWER.trim(), "generated"]]);
    expect(proposed).toEqual([]);
    expect(list().activities[0]).toMatchObject({ status: "done" });
  });

  it("swallows a failed proposal and still closes the item", async () => {
    const { coordinator } = coordinatorWith({ mode: "assistant" });
    openEditor("doc-1", BODY);
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    assistantProposing(async () => {
      throw new TypeError("fetch failed");
    }).editDocument = vi.fn(async () => {
      throw new TypeError("fetch failed");
    });
    list().startLiveActivity("assistant", "act-1");
    await expect(
      finishLiveAiActivity(ANSWER, null, { instruction: "ajoute X" }, coordinator),
    ).resolves.toBe(true);
    expect(list().activities[0]).toMatchObject({ status: "done" });
  });
});
