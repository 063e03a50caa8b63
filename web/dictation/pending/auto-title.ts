import type { LiveTextPhase } from "../activity";

/** Automatic titles of documents written by a dictation; nothing until the titling lands. */
export function requestAutoTitle(_request: {
  documentId: string;
  title: string;
  text: string;
  phase: LiveTextPhase;
}): void {}
