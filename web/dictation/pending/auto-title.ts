import type { LiveTextPhase } from "../activity";

/** Automatic titles of documents written by a dictation; nothing until the titling lands. */
export function requestAutoTitle(_request: {
  documentId: string;
  title: string;
  text: string;
  phase: LiveTextPhase | "append" | "fill";
}): void {}

/** A generated title of a document, as the titling reports it. */
export interface GeneratedTitle {
  documentId: string;
  title: string;
  document?: import("../../workspace").DocumentRecord;
}

const titleListeners = new Set<(event: GeneratedTitle) => void>();

/** Generated titles; none is produced until the titling lands. */
export function onGeneratedTitle(listener: (event: GeneratedTitle) => void): () => void {
  titleListeners.add(listener);
  return () => titleListeners.delete(listener);
}

export function emitGeneratedTitle(event: GeneratedTitle): void {
  for (const listener of [...titleListeners]) listener(event);
}
