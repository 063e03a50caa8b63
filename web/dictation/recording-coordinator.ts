import {
  documentRepository,
  EMPTY_DOCUMENT_HTML,
  occupancySlotForMode,
  plainTextToHtml,
  UNTITLED_TITLE,
  type DocumentInput,
  type DocumentPatch,
  type DocumentRecord,
} from "../workspace";
import {
  activityTexts,
  ActivityRepository,
  applyActivityText,
  createActivity,
  currentWorkstation,
  stopActivity,
  type Activity,
  type ActivityMode,
  type ActivitySurface,
  type LiveTextPhase,
  type Workstation,
} from "./activity";
import { OccupancyClient, type OccupancyClaim } from "./occupancy";
import { requestAutoTitle } from "./auto-title";
import { publishActivityEvent } from "./activity-events";
import { COORDINATOR_TEXTS, OCCUPANCY_CONFLICT_TEXT } from "./texts";

export type StartActivityResult =
  | { status: "started"; documentId?: string; activityId: string }
  | { status: "already-recording"; activityId: string }
  | { status: "occupancy-conflict"; occupant: OccupancyClaim }
  | { status: "in-app-controls-disabled" };

export type StartRefusal = Exclude<StartActivityResult, { status: "started" }>["status"];

export function startFailureText(status: StartRefusal): string {
  if (status === "occupancy-conflict") return OCCUPANCY_CONFLICT_TEXT;
  if (status === "in-app-controls-disabled") return COORDINATOR_TEXTS.inAppControlsDisabled;
  return COORDINATOR_TEXTS.alreadyRecording;
}

export function railTabForMode(mode: ActivityMode): "consultation" | "dictation" {
  return mode === "consultation" ? "consultation" : "dictation";
}

/** What the coordinator needs of the documents. */
export interface CoordinatorDocuments {
  get(id: string): Promise<DocumentRecord>;
  create(input: DocumentInput): Promise<DocumentRecord>;
  update(id: string, patch: DocumentPatch): Promise<DocumentRecord>;
}

export interface InAppStartOptions {
  documentId?: string;
  seedText?: string;
  stealOccupancy?: boolean;
}

export interface RecordingCoordinator {
  startInApp(mode: ActivityMode, options?: InAppStartOptions): Promise<StartActivityResult>;
  startOutOfApp(
    mode: ActivityMode,
    options?: { stealOccupancy?: boolean },
  ): Promise<StartActivityResult>;
  stop(activityId: string): Promise<void>;
  applyLiveText(activityId: string, text: string, phase: LiveTextPhase): Promise<Activity>;
  isInAppRecording(): boolean;
  isOutOfAppRecording(): boolean;
  areInAppControlsDisabled(): boolean;
  getActivity(id: string): Activity | null;
  getLiveInAppClassic(): Activity | null;
  getLiveInAppAmbient(): Activity | null;
  listByDocument(documentId: string): Activity[];
  onCoordinatorChange(listener: () => void): () => void;
  onActivityChange(listener: (activity: Activity) => void): () => void;
}

const blank = (text: string) => text.replace(/\u00a0/g, " ").trim() === "";

export interface CoordinatorDeps {
  workstation: Workstation;
  documents: CoordinatorDocuments;
  activities: ActivityRepository;
  occupancy: OccupancyClient;
  now?: () => Date;
  newId?: () => string;
}

/** The page's live dictations, one per slot, each behind a claim on the account's slot. */
export class CoreRecordingCoordinator implements RecordingCoordinator {
  private readonly live = new Map<string, Activity>();
  private readonly coordinatorListeners = new Set<() => void>();
  private readonly activityListeners = new Set<(activity: Activity) => void>();
  private readonly now: () => Date;
  private readonly newId: () => string;

  constructor(private readonly deps: CoordinatorDeps) {
    this.now = deps.now ?? (() => new Date());
    this.newId = deps.newId ?? (() => crypto.randomUUID());
  }

  startInApp(mode: ActivityMode, options: InAppStartOptions = {}): Promise<StartActivityResult> {
    return this.start(mode, "in-app", options);
  }

  startOutOfApp(mode: ActivityMode, options: { stealOccupancy?: boolean } = {}) {
    return this.start(mode, "out-of-app", options);
  }

  private liveOf(predicate: (activity: Activity) => boolean): Activity | null {
    for (const activity of this.live.values()) if (predicate(activity)) return { ...activity };
    return null;
  }

  private async start(
    mode: ActivityMode,
    surface: ActivitySurface,
    options: InAppStartOptions,
  ): Promise<StartActivityResult> {
    const slot = occupancySlotForMode(mode);
    if (surface === "in-app" && this.areInAppControlsDisabled())
      return { status: "in-app-controls-disabled" };
    const same = this.liveOf((a) => occupancySlotForMode(a.mode) === slot);
    if (same) return { status: "already-recording", activityId: same.id };

    let seedText = options.seedText;
    if (surface === "in-app" && options.documentId && seedText === undefined) {
      seedText = (await this.deps.documents.get(options.documentId)).textContent;
    }
    const id = this.newId();
    const { workstation } = this.deps;
    const claim: OccupancyClaim = {
      workstationId: workstation.id,
      workstationKind: workstation.kind,
      mode,
      surface,
      activityId: id,
    };
    const claimed = await this.deps.occupancy.claim(slot, claim, { steal: options.stealOccupancy });
    if (claimed.status !== "acquired")
      return { status: "occupancy-conflict", occupant: claimed.occupant };

    try {
      let documentId = surface === "in-app" ? options.documentId : undefined;
      if (surface === "in-app" && !documentId) {
        const created = await this.deps.documents.create({
          title: UNTITLED_TITLE,
          htmlContent: EMPTY_DOCUMENT_HTML,
          textContent: "",
        });
        documentId = created.id;
      }
      const activity = createActivity({
        id,
        mode,
        surface,
        workstation,
        documentId,
        seedText,
        startedAt: this.now().toISOString(),
      });
      this.deps.activities.create(activity);
      this.live.set(id, activity);
      return { status: "started", documentId, activityId: id };
    } catch (error) {
      await this.deps.occupancy.release(slot, workstation.id).catch(() => undefined);
      throw error;
    }
  }

  async stop(activityId: string): Promise<void> {
    const activity = this.live.get(activityId);
    if (!activity) return;
    const stopped = stopActivity(activity, this.now().toISOString());
    this.live.delete(activityId);
    this.deps.activities.update(stopped);
    await this.deps.occupancy.release(occupancySlotForMode(stopped.mode), this.deps.workstation.id);
  }

  async applyLiveText(activityId: string, text: string, phase: LiveTextPhase): Promise<Activity> {
    const current = this.live.get(activityId) ?? this.deps.activities.get(activityId);
    if (!current) throw new Error(COORDINATOR_TEXTS.activityNotFound(activityId));
    const next = applyActivityText(current, text, phase);
    if (this.live.has(activityId)) this.live.set(activityId, next);
    this.deps.activities.update(next);
    if (next.documentId) await this.writeDocument(next, next.documentId);
    return { ...next };
  }

  /** A document the dictation did not start from keeps the user's own changes. */
  private async writeDocument(activity: Activity, documentId: string): Promise<void> {
    const composed = activityTexts(activity).live;
    const existing = await this.deps.documents
      .get(documentId)
      .then((doc) => doc.textContent)
      .catch(() => "");
    const currentText = existing.trim();
    const overwrite =
      blank(existing) ||
      !blank(activity.seedText) ||
      composed.trim() === currentText ||
      composed.trim().startsWith(currentText);
    if (!overwrite) return;
    await this.deps.documents.update(documentId, {
      textContent: composed,
      htmlContent: plainTextToHtml(composed),
    });
  }

  isInAppRecording(): boolean {
    return this.liveOf((a) => a.surface === "in-app") !== null;
  }
  isOutOfAppRecording(): boolean {
    return this.liveOf((a) => a.surface === "out-of-app") !== null;
  }
  areInAppControlsDisabled(): boolean {
    return (
      this.liveOf(
        (a) => a.surface === "out-of-app" && occupancySlotForMode(a.mode) === "classic",
      ) !== null
    );
  }
  getActivity(id: string): Activity | null {
    const found = this.live.get(id);
    return found ? { ...found } : this.deps.activities.get(id);
  }
  getLiveInAppClassic(): Activity | null {
    return this.liveOf((a) => a.surface === "in-app" && occupancySlotForMode(a.mode) === "classic");
  }
  getLiveInAppAmbient(): Activity | null {
    return this.liveOf((a) => a.surface === "in-app" && occupancySlotForMode(a.mode) === "ambient");
  }
  listByDocument(documentId: string): Activity[] {
    return this.deps.activities.listByDocument(documentId);
  }

  onCoordinatorChange(listener: () => void): () => void {
    this.coordinatorListeners.add(listener);
    return () => this.coordinatorListeners.delete(listener);
  }
  onActivityChange(listener: (activity: Activity) => void): () => void {
    this.activityListeners.add(listener);
    return () => this.activityListeners.delete(listener);
  }
  notifyCoordinator(): void {
    for (const listener of [...this.coordinatorListeners]) listener();
  }
  notifyActivity(activity: Activity): void {
    for (const listener of [...this.activityListeners]) listener(activity);
  }
}

export type { ActivityEvent } from "./activity-events";

/** Announces every start, stop and text change to the page and to the account's other devices. */
export function withActivityEvents(
  core: CoreRecordingCoordinator,
  documents: CoordinatorDocuments,
  publish: typeof publishActivityEvent = publishActivityEvent,
): RecordingCoordinator {
  const started = async (result: Promise<StartActivityResult>) => {
    const outcome = await result;
    core.notifyCoordinator();
    if (outcome.status === "started") {
      const activity = core.getActivity(outcome.activityId);
      if (activity) publish({ type: "activity.created", activity });
    }
    return outcome;
  };
  return {
    ...bindAll(core),
    startInApp: (mode, options) => started(core.startInApp(mode, options)),
    startOutOfApp: (mode, options) => started(core.startOutOfApp(mode, options)),
    stop: async (activityId) => {
      const known = core.getActivity(activityId);
      await core.stop(activityId);
      core.notifyCoordinator();
      const after = known ? core.getActivity(activityId) : null;
      if (after) publish({ type: "activity.updated", activity: after });
    },
    applyLiveText: async (activityId, text, phase) => {
      const activity = await core.applyLiveText(activityId, text, phase);
      core.notifyActivity(activity);
      publish({ type: "activity.updated", activity });
      if (phase !== "partial" && activity.documentId) {
        void documents
          .get(activity.documentId)
          .then((doc) =>
            requestAutoTitle({
              documentId: doc.id,
              title: doc.title,
              bodyText: doc.textContent,
              phase,
            }),
          )
          .catch(() => undefined);
      }
      return activity;
    },
  };
}

function bindAll(core: CoreRecordingCoordinator): RecordingCoordinator {
  return {
    startInApp: core.startInApp.bind(core),
    startOutOfApp: core.startOutOfApp.bind(core),
    stop: core.stop.bind(core),
    applyLiveText: core.applyLiveText.bind(core),
    isInAppRecording: core.isInAppRecording.bind(core),
    isOutOfAppRecording: core.isOutOfAppRecording.bind(core),
    areInAppControlsDisabled: core.areInAppControlsDisabled.bind(core),
    getActivity: core.getActivity.bind(core),
    getLiveInAppClassic: core.getLiveInAppClassic.bind(core),
    getLiveInAppAmbient: core.getLiveInAppAmbient.bind(core),
    listByDocument: core.listByDocument.bind(core),
    onCoordinatorChange: core.onCoordinatorChange.bind(core),
    onActivityChange: core.onActivityChange.bind(core),
  };
}

export function buildRecordingCoordinator(deps: CoordinatorDeps): RecordingCoordinator {
  return withActivityEvents(new CoreRecordingCoordinator(deps), deps.documents);
}

let pageCoordinator: RecordingCoordinator | null = null;

export function getRecordingCoordinator(): RecordingCoordinator {
  pageCoordinator ??= buildRecordingCoordinator({
    workstation: currentWorkstation(),
    documents: documentRepository,
    activities: new ActivityRepository(),
    occupancy: new OccupancyClient(),
  });
  return pageCoordinator;
}

/** Tests give the page a coordinator over fakes. */
export function setRecordingCoordinator(next: RecordingCoordinator | null): void {
  pageCoordinator = next;
}
