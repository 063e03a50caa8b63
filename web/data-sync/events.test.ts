import { describe, expect, it, vi } from "vitest";
import type { Activity } from "../dictation";
import {
  activitySummaryOf,
  applyDataSyncEvent,
  parseDataSyncEvent,
  parseDataSyncFrame,
  type DataSyncSink,
} from "./events";

const activity: Activity = {
  id: "act-1",
  mode: "assistant",
  surface: "in-app",
  workstationId: "ws-web-desktop",
  workstationKind: "web-desktop",
  documentId: "doc-1",
  startedAt: "2026-12-01T10:00:00.000Z",
  seedText: "",
  liveText: "bonjour",
  committedText: "",
  status: "recording",
};
const occupant = {
  workstationId: "ws-web-desktop",
  workstationKind: "web-desktop",
  mode: "consultation",
  surface: "in-app",
  activityId: "act-9",
};

const dropped: [string, unknown][] = [
  ["null", null],
  ["an array", [{ type: "document.deleted", documentId: "d" }]],
  ["a number", 3],
  ["a text", "document.deleted"],
  ["no type", { documentId: "d" }],
  ["a type that is not text", { type: 7, documentId: "d" }],
  ["an unknown type", { type: "document.moved", documentId: "d" }],
  ...["peer_event", "peer_connected", "peer_state", "mode_changed", "relay", "animation"].map(
    (type): [string, unknown] => [
      `the peer type ${type}`,
      { type, documentId: "d", payload: { id: "x" } },
    ],
  ),
  ["a document without record", { type: "document.created" }],
  ["a document without id", { type: "document.updated", document: { title: "T" } }],
  ["a document whose id is a number", { type: "document.updated", document: { id: 4 } }],
  ["a document that is an array", { type: "document.created", document: [{ id: "d" }] }],
  ["a deletion with empty ids", { type: "document.deleted", documentId: "", document_id: "" }],
  ["a deletion with a number id", { type: "document.deleted", documentId: 12 }],
  ["an activity without id", { type: "activity.updated", activity: { ...activity, id: "" } }],
  [
    "an activity of unknown mode",
    { type: "activity.updated", activity: { ...activity, mode: "dictée" } },
  ],
  [
    "an activity of unknown surface",
    { type: "activity.created", activity: { ...activity, surface: "phone" } },
  ],
  [
    "an activity of unknown status",
    { type: "activity.updated", activity: { ...activity, status: "done" } },
  ],
  ["an activity that is text", { type: "activity.updated", activity: "act-1" }],
  ["an unknown slot", { type: "occupancy.changed", slot: "phone", occupant: null }],
  [
    "an occupant without workstation",
    { type: "occupancy.changed", slot: "classic", occupant: { mode: "dictation" } },
  ],
  [
    "an occupant whose workstation is a number",
    { type: "occupancy.changed", slot: "classic", occupant: { ...occupant, workstationId: 1 } },
  ],
  [
    "an occupant whose workstation is empty",
    { type: "occupancy.changed", slot: "classic", occupant: { ...occupant, workstationId: "" } },
  ],
  [
    "an occupant of unknown mode",
    { type: "occupancy.changed", slot: "ambient", occupant: { ...occupant, mode: "x" } },
  ],
  ["an occupant that is text", { type: "occupancy.changed", slot: "ambient", occupant: "ws" }],
];

describe("parseDataSyncEvent drops what is not a whole, known event", () => {
  it.each(dropped)("%s", (_name, value) => {
    expect(parseDataSyncEvent(value)).toBeNull();
  });
});

describe("parseDataSyncEvent keeps valid events, checked and completed", () => {
  it.each([
    [
      "a document under payload, normalised like a local record",
      { type: "document.created", payload: { id: "d1", title: "  ", htmlContent: "<p>a</p>" } },
      {
        type: "document.created",
        document: expect.objectContaining({
          id: "d1",
          title: "Sans titre",
          textContent: "a",
          documentType: "orvane",
          status: "draft",
        }),
      },
    ],
    [
      "a document whose body is not text",
      { type: "document.updated", document: { id: "d2", htmlContent: 5, textContent: ["x"] } },
      {
        type: "document.updated",
        document: expect.objectContaining({ id: "d2", htmlContent: "<p></p>", textContent: "" }),
      },
    ],
    [
      "a deletion under document_id",
      { type: "document.deleted", documentId: "", document_id: "d3" },
      { type: "document.deleted", documentId: "d3" },
    ],
    [
      "an activity under payload whose texts are missing or mistyped",
      {
        type: "activity.updated",
        payload: { id: "a1", mode: "dictation", surface: "out-of-app", status: "stopped" },
        activity: null,
      },
      {
        type: "activity.updated",
        activity: {
          id: "a1",
          mode: "dictation",
          surface: "out-of-app",
          status: "stopped",
          workstationId: "",
          workstationKind: "",
          startedAt: "",
          seedText: "",
          liveText: "",
          committedText: "",
        },
      },
    ],
    [
      "an activity whose document id and texts are of the wrong types",
      { type: "activity.created", activity: { ...activity, documentId: 4, liveText: { a: 1 } } },
      {
        type: "activity.created",
        activity: (({ documentId: _d, ...rest }) => ({ ...rest, liveText: "" }))(activity),
      },
    ],
    [
      "a free slot",
      { type: "occupancy.changed", slot: "classic" },
      { type: "occupancy.changed", slot: "classic", occupant: null },
    ],
    [
      "a holder with only its workstation and mode",
      {
        type: "occupancy.changed",
        slot: "classic",
        occupant: { workstationId: "w", mode: "assistant" },
      },
      {
        type: "occupancy.changed",
        slot: "classic",
        occupant: {
          workstationId: "w",
          workstationKind: "",
          mode: "assistant",
          surface: "out-of-app",
          activityId: "",
        },
      },
    ],
  ])("%s", (_name, value, expected) => {
    expect(parseDataSyncEvent(value)).toEqual(expected);
  });
});

describe("parseDataSyncFrame", () => {
  it.each([
    ["binary data", new Uint8Array([123, 125])],
    ["text that is not JSON", "{type: document.deleted"],
    ["a JSON array", JSON.stringify([{ type: "document.deleted", documentId: "d" }])],
    ["JSON null", "null"],
  ])("drops %s", (_name, data) => {
    expect(parseDataSyncFrame(data)).toBeNull();
  });

  it("reads a text frame", () => {
    expect(parseDataSyncFrame('{"type":"document.deleted","documentId":"d"}')).toEqual({
      type: "document.deleted",
      documentId: "d",
    });
  });
});

describe("activitySummaryOf", () => {
  const long = "mot ".repeat(60);
  it.each([
    ["a live one", activity, "live", "En cours…"],
    ["a generating one", { ...activity, status: "generating" as const }, "live", "En cours…"],
    [
      "a stopped one with committed text",
      { ...activity, status: "stopped" as const, committedText: "  a \n\n b  " },
      "done",
      "a b",
    ],
    [
      "its live text when nothing was committed",
      { ...activity, status: "stopped" as const },
      "done",
      "bonjour",
    ],
    [
      "the first 140 characters, no ellipsis",
      { ...activity, status: "stopped" as const, committedText: long },
      "done",
      long.trim().slice(0, 140),
    ],
    [
      "a stopped one without text",
      { ...activity, status: "stopped" as const, liveText: " " },
      "done",
      "Dictée",
    ],
  ])("%s", (_name, value, status, summary) => {
    expect(activitySummaryOf(value)).toEqual({
      id: "act-1",
      kind: "assistant",
      status,
      summary,
      createdAt: activity.startedAt,
    });
  });
});

describe("applyDataSyncEvent", () => {
  it("hands each event to its operation, and skips a slot change the sink does not take", () => {
    const sink = {
      upsertDocument: vi.fn(),
      removeDocument: vi.fn(),
      upsertActivity: vi.fn(),
      occupancyChanged: vi.fn(),
    } satisfies DataSyncSink;
    const frames = [
      { type: "document.updated", document: { id: "d1" } },
      { type: "document.deleted", document_id: "d2" },
      { type: "activity.updated", activity },
      { type: "occupancy.changed", slot: "ambient", occupant: null },
    ];
    for (const frame of frames) applyDataSyncEvent(parseDataSyncEvent(frame)!, sink);
    expect(sink.upsertDocument).toHaveBeenCalledWith(expect.objectContaining({ id: "d1" }));
    expect(sink.removeDocument).toHaveBeenCalledWith("d2");
    expect(sink.upsertActivity).toHaveBeenCalledWith(activitySummaryOf(activity), "doc-1");
    expect(sink.occupancyChanged).toHaveBeenCalledWith("ambient", null);
    const partial: DataSyncSink = { ...sink, occupancyChanged: undefined };
    expect(() => applyDataSyncEvent(parseDataSyncEvent(frames[3])!, partial)).not.toThrow();
  });
});
