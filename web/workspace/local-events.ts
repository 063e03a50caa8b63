import type { DocumentRecord } from "./records";

/** An activity as the dictation describes it; this folder only passes it on. */
export interface LocalActivity {
  id: string;
  documentId?: string;
}

/** A change made on this device, for this window's views and the account's other devices. */
export type LocalEvent =
  | { type: "document.created"; document: DocumentRecord }
  | { type: "document.updated"; document: DocumentRecord }
  | { type: "document.deleted"; documentId: string }
  | { type: "activity.created" | "activity.updated"; activity: LocalActivity };

export type LocalEventPublisher = (event: LocalEvent) => void;

let publisher: LocalEventPublisher | null = null;

/** The main window installs its link here; elsewhere local events go nowhere. */
export function setLocalEventPublisher(next: LocalEventPublisher | null): void {
  publisher = next;
}

export function publishLocalEvent(event: LocalEvent): void {
  publisher?.(event);
}
