import { currentStorageScope } from "../account";
import {
  ActivityStore,
  currentWorkstation,
  getRecordingCoordinator,
  OccupancyClient,
  type Activity,
  type ActivitySummary,
  type OccupancyClaim,
  type RecordingCoordinator,
} from "../dictation";
import { toast, type Toast } from "../shared/ui";
import {
  documentRepository,
  DocumentStore,
  occupancySlotForMode,
  type DocumentRecord,
  type OccupancySlot,
} from "../workspace";
import type { DataSyncSink } from "./events";

export const DATA_SYNC_TEXTS = {
  takenOverTitle: "Dictée reprise ailleurs",
  takenOver: "La dictée a été reprise sur un autre poste.",
} as const;

/** What the main window's sink acts on; the defaults are the page's own. */
export interface SinkDeps {
  documents?: typeof DocumentStore;
  activities?: typeof ActivityStore;
  coordinator?: () => RecordingCoordinator;
  workstationId?: string;
  occupancy?: Pick<OccupancyClient, "get">;
  listDocuments?: () => Promise<DocumentRecord[]>;
  getDocument?: (id: string) => Promise<DocumentRecord>;
  scope?: () => unknown;
  notify?: (message: Toast) => void;
  /** Runs the application of the activities gathered meanwhile; defaults to a short timer. */
  schedule?: (flush: () => void) => void;
}

/** Activity changes are gathered this long, so that a burst costs one render, not one each. */
export const ACTIVITY_FLUSH_MS = 16;

export function createDataSyncSink(deps: SinkDeps = {}): DataSyncSink {
  const documents = deps.documents ?? DocumentStore;
  const activities = deps.activities ?? ActivityStore;
  const coordinator = deps.coordinator ?? getRecordingCoordinator;
  const ownWorkstation = deps.workstationId ?? currentWorkstation().id;
  let occupancy = deps.occupancy ?? null;
  const listDocuments =
    deps.listDocuments ?? (() => documentRepository.list({ documentType: "orvane" }));
  const getDocument = deps.getDocument ?? ((id: string) => documentRepository.get(id));
  const scope = deps.scope ?? currentStorageScope;
  const notify = deps.notify ?? toast;
  const schedule =
    deps.schedule ?? ((flush: () => void) => void setTimeout(flush, ACTIVITY_FLUSH_MS));

  // In arrival order of their latest change: an update moves its activity to the end.
  const gathered = new Map<string, { item: ActivitySummary; documentId: string }>();
  const flush = () => {
    const items = [...gathered.values()];
    gathered.clear();
    const openId = documents.getState().openDocumentId;
    const list = activities.getState();
    for (const { item, documentId } of items) if (documentId === openId) list.addActivity(item);
  };

  const liveInAppOf = (slot: OccupancySlot): Activity | null =>
    slot === "ambient" ? coordinator().getLiveInAppAmbient() : coordinator().getLiveInAppClassic();

  const occupancyChanged = (_slot: OccupancySlot, occupant: OccupancyClaim | null) => {
    if (!occupant || occupant.workstationId === ownWorkstation) return;
    const live = liveInAppOf(occupancySlotForMode(occupant.mode));
    if (!live) return;
    void coordinator()
      .stop(live.id)
      .catch(() => undefined);
    notify({ title: DATA_SYNC_TEXTS.takenOverTitle, description: DATA_SYNC_TEXTS.takenOver });
  };

  return {
    upsertDocument: (document) => documents.getState().upsertDocument(document),
    removeDocument: (documentId) => documents.getState().removeDocument(documentId),
    upsertActivity: (summary: ActivitySummary, documentId: string | undefined) => {
      if (!documentId || documentId !== documents.getState().openDocumentId) return;
      // This page's own activities are followed by the document page itself; their echo from
      // the service, possibly out of order, would set a finished item back to live.
      if (coordinator().getActivity(summary.id)) return;
      const { id, kind, summary: text, createdAt, status } = summary;
      if (gathered.size === 0) schedule(flush);
      gathered.delete(id);
      gathered.set(id, { item: { id, kind, summary: text, createdAt, status }, documentId });
    },
    occupancyChanged,
    resynchronise: () => {
      const account = scope();
      const stillSame = () => scope() === account;
      void listDocuments()
        .then((list) => {
          if (stillSame()) documents.getState().replaceList(list);
        })
        .catch(() => undefined);
      const openId = documents.getState().openDocumentId;
      if (openId) {
        void getDocument(openId)
          .then((record) => {
            if (stillSame()) documents.getState().upsertDocument(record);
          })
          .catch(() => undefined);
      }
      for (const slot of ["classic", "ambient"] as const) {
        if (!liveInAppOf(slot)) continue;
        occupancy ??= new OccupancyClient();
        void occupancy
          .get(slot)
          .then((occupant) => {
            if (stillSame()) occupancyChanged(slot, occupant);
          })
          .catch(() => undefined);
      }
    },
  };
}
