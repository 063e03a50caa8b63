import {
  LIVE_ACTIVITY_SUMMARY,
  type Activity,
  type ActivityMode,
  type ActivityStatus,
  type ActivitySummary,
  type ActivitySurface,
  type OccupancyClaim,
} from "../dictation";
import {
  modeToRecordKind,
  normalizeLocalDocument,
  type DocumentRecord,
  type OccupancySlot,
} from "../workspace";

export type DataSyncEvent =
  | { type: "document.created" | "document.updated"; document: DocumentRecord }
  | { type: "document.deleted"; documentId: string }
  | { type: "activity.created" | "activity.updated"; activity: Activity }
  | { type: "occupancy.changed"; slot: OccupancySlot; occupant: OccupancyClaim | null };

/** What receives the events: the main window's views, or a test's fakes. */
export interface DataSyncSink {
  upsertDocument(document: DocumentRecord): void;
  removeDocument(documentId: string): void;
  upsertActivity(summary: ActivitySummary, documentId: string | undefined): void;
  occupancyChanged?(slot: OccupancySlot, occupant: OccupancyClaim | null): void;
  /** After events may have been missed: a reconnection, or a new connection after a loss. */
  resynchronise?(): void;
}

const MODES: readonly ActivityMode[] = ["dictation", "assistant", "consultation"];
const SURFACES: readonly ActivitySurface[] = ["in-app", "out-of-app"];
const STATUSES: readonly ActivityStatus[] = ["recording", "generating", "stopped"];
const SUMMARY_LIMIT = 140;
const FALLBACK_SUMMARY = "Dictée";

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const nonEmpty = (value: unknown): string | null =>
  typeof value === "string" && value !== "" ? value : null;
const text = (value: unknown): string => (typeof value === "string" ? value : "");
const oneOf = <T extends string>(known: readonly T[], value: unknown): T | null =>
  known.find((entry) => entry === value) ?? null;

/** An activity from outside; none without an id, a known mode, surface and status. */
export function activityFromEvent(value: unknown): Activity | null {
  if (!isObject(value)) return null;
  const id = nonEmpty(value.id);
  const mode = oneOf(MODES, value.mode);
  const surface = oneOf(SURFACES, value.surface);
  const status = oneOf(STATUSES, value.status);
  if (!id || !mode || !surface || !status) return null;
  const documentId = nonEmpty(value.documentId);
  const endedAt = nonEmpty(value.endedAt);
  return {
    id,
    mode,
    surface,
    workstationId: text(value.workstationId),
    workstationKind: text(value.workstationKind),
    ...(documentId ? { documentId } : {}),
    startedAt: text(value.startedAt),
    ...(endedAt ? { endedAt } : {}),
    seedText: text(value.seedText),
    liveText: text(value.liveText),
    committedText: text(value.committedText),
    status,
  };
}

/** A slot's holder from outside: null, or a workstation id and a known mode; else unusable. */
function occupantFromEvent(value: unknown): OccupancyClaim | null | undefined {
  if (value === null || value === undefined) return null;
  if (!isObject(value)) return undefined;
  const workstationId = nonEmpty(value.workstationId);
  const mode = oneOf(MODES, value.mode);
  if (!workstationId || !mode) return undefined;
  return {
    workstationId,
    workstationKind: text(value.workstationKind),
    mode,
    surface: value.surface === "in-app" ? "in-app" : "out-of-app",
    activityId: text(value.activityId),
  };
}

/** One frame's value as an event, or none: anything unknown, partial or mistyped is dropped. */
export function parseDataSyncEvent(value: unknown): DataSyncEvent | null {
  if (!isObject(value)) return null;
  const { type } = value;
  switch (type) {
    case "document.created":
    case "document.updated": {
      const document = normalizeLocalDocument(value.document ?? value.payload);
      return document ? { type, document } : null;
    }
    case "document.deleted": {
      const documentId = nonEmpty(value.documentId) ?? nonEmpty(value.document_id);
      return documentId ? { type, documentId } : null;
    }
    case "activity.created":
    case "activity.updated": {
      const activity = activityFromEvent(value.activity ?? value.payload);
      return activity ? { type, activity } : null;
    }
    case "occupancy.changed": {
      const slot = value.slot === "classic" || value.slot === "ambient" ? value.slot : null;
      const occupant = occupantFromEvent(value.occupant);
      return slot && occupant !== undefined ? { type, slot, occupant } : null;
    }
    default:
      return null;
  }
}

/** A text frame of the socket; binary data and text that is not JSON are dropped. */
export function parseDataSyncFrame(data: unknown): DataSyncEvent | null {
  if (typeof data !== "string") return null;
  try {
    return parseDataSyncEvent(JSON.parse(data));
  } catch {
    return null;
  }
}

export function activitySummaryOf(activity: Activity): ActivitySummary {
  const live = activity.status !== "stopped";
  const body = (activity.committedText || activity.liveText).replace(/\s+/g, " ").trim();
  return {
    id: activity.id,
    kind: modeToRecordKind(activity.mode),
    status: live ? "live" : "done",
    summary: live ? LIVE_ACTIVITY_SUMMARY : body.slice(0, SUMMARY_LIMIT) || FALLBACK_SUMMARY,
    createdAt: activity.startedAt,
  };
}

export function applyDataSyncEvent(event: DataSyncEvent, sink: DataSyncSink): void {
  switch (event.type) {
    case "document.created":
    case "document.updated":
      sink.upsertDocument(event.document);
      return;
    case "document.deleted":
      sink.removeDocument(event.documentId);
      return;
    case "activity.created":
    case "activity.updated":
      sink.upsertActivity(activitySummaryOf(event.activity), event.activity.documentId);
      return;
    case "occupancy.changed":
      sink.occupancyChanged?.(event.slot, event.occupant);
  }
}
