import { currentDeviceKind, type DeviceKind } from "../shared/platform";
import { COORDINATOR_TEXTS } from "./texts";

export type ActivityMode = "dictation" | "assistant" | "consultation";
export type ActivitySurface = "in-app" | "out-of-app";
export type ActivityStatus = "recording" | "generating" | "stopped";
export type LiveTextPhase = "partial" | "committed" | "generated";

export interface Workstation {
  id: string;
  kind: string;
}

const WORKSTATIONS: Record<DeviceKind, Workstation> = {
  desktop: { id: "ws-tauri", kind: "tauri" },
  mobile: { id: "ws-web-mobile", kind: "web-mobile" },
  web: { id: "ws-web-desktop", kind: "web-desktop" },
};

/** One id per kind of device, so two devices of one kind on one account share their slots. */
export function currentWorkstation(kind: DeviceKind = currentDeviceKind()): Workstation {
  return { ...WORKSTATIONS[kind] };
}

export interface Activity {
  id: string;
  mode: ActivityMode;
  surface: ActivitySurface;
  workstationId: string;
  workstationKind: string;
  documentId?: string;
  startedAt: string;
  endedAt?: string;
  seedText: string;
  liveText: string;
  committedText: string;
  status: ActivityStatus;
}

export function createActivity(fields: {
  id: string;
  mode: ActivityMode;
  surface: ActivitySurface;
  workstation: Workstation;
  documentId?: string;
  seedText?: string;
  startedAt: string;
}): Activity {
  if (fields.surface === "in-app" && !fields.documentId)
    throw new Error(COORDINATOR_TEXTS.inAppNeedsDocument);
  if (fields.surface === "out-of-app" && fields.documentId)
    throw new Error(COORDINATOR_TEXTS.outOfAppHasNoDocument);
  return {
    id: fields.id,
    mode: fields.mode,
    surface: fields.surface,
    workstationId: fields.workstation.id,
    workstationKind: fields.workstation.kind,
    ...(fields.documentId ? { documentId: fields.documentId } : {}),
    startedAt: fields.startedAt,
    seedText: fields.seedText ?? "",
    liveText: "",
    committedText: "",
    status: "recording",
  };
}

/** Seed then live text, one space between unless either side already has white space. */
export function composeText(seed: string, live: string): string {
  if (!seed) return live;
  if (!live) return seed;
  return /\s$/.test(seed) || /^\s/.test(live) ? seed + live : `${seed} ${live}`;
}

export function activityTexts(activity: Activity): { committed: string; live: string } {
  return {
    committed: composeText(activity.seedText, activity.committedText),
    live: composeText(activity.seedText, activity.liveText),
  };
}

function joinCommitted(committed: string, text: string): string {
  return committed ? `${committed} ${text}`.trim() : text.trim();
}

export function applyActivityText(
  activity: Activity,
  text: string,
  phase: LiveTextPhase,
): Activity {
  if (activity.status === "stopped") throw new Error(COORDINATOR_TEXTS.stoppedActivity);
  if (phase === "partial")
    return { ...activity, liveText: joinCommitted(activity.committedText, text) };
  if (phase === "committed") {
    const committedText = joinCommitted(activity.committedText, text);
    return { ...activity, committedText, liveText: committedText };
  }
  return { ...activity, status: "generating", committedText: text, liveText: text };
}

export function stopActivity(activity: Activity, endedAt: string): Activity {
  return {
    ...activity,
    status: "stopped",
    endedAt,
    liveText: activity.committedText || activity.liveText,
  };
}

/** Activities by id; every read and write is a copy. */
export class ActivityRepository {
  private readonly table = new Map<string, Activity>();

  create(activity: Activity): Activity {
    this.table.set(activity.id, { ...activity });
    return { ...activity };
  }

  get(id: string): Activity | null {
    const found = this.table.get(id);
    return found ? { ...found } : null;
  }

  update(activity: Activity): Activity {
    if (!this.table.has(activity.id))
      throw new Error(COORDINATOR_TEXTS.activityNotFound(activity.id));
    this.table.set(activity.id, { ...activity });
    return { ...activity };
  }

  listByWorkstation(workstationId: string): Activity[] {
    return this.sorted((a) => a.workstationId === workstationId);
  }

  listByDocument(documentId: string): Activity[] {
    return this.sorted((a) => a.documentId === documentId);
  }

  private sorted(keep: (activity: Activity) => boolean): Activity[] {
    return [...this.table.values()]
      .filter(keep)
      .sort((a, b) => b.startedAt.localeCompare(a.startedAt))
      .map((a) => ({ ...a }));
  }
}
