import type { DocumentRecord } from "./records";

/** A change made on this device, for the other windows and devices of the account. */
export type LocalEvent =
  | { type: "document.created"; document: DocumentRecord }
  | { type: "document.updated"; document: DocumentRecord }
  | { type: "document.deleted"; documentId: string };

/** The data-synchronisation link is not built yet: nothing listens to local events. */
export function publishLocalEvent(_event: LocalEvent): void {}
