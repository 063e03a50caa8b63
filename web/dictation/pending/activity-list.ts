import type { LiveTextPhase } from "../activity";

/** Automatic titles of documents written by a dictation; nothing until the titling lands. */
export function requestAutoTitle(_request: {
  documentId: string;
  title: string;
  text: string;
  phase: LiveTextPhase;
}): void {}

/** The end of a live in-app assistant activity; the assistant stage is not built yet. */
export async function finishLiveAiActivity(_text: string, _instruction?: string): Promise<void> {}
