/** The practitioner's answer to an edit preview. */
export type ConfirmDecision = "confirm" | "cancel";

type ConfirmListener = (decision: ConfirmDecision) => void;

// One bus for the whole page: inputs that are not armed per preview (the SpeechMike buttons)
// send here, and the preview that waits listens while it is shown.
const listeners = new Set<ConfirmListener>();

/** Listens to decisions; the returned action stops listening. */
export function onConfirmBus(listener: ConfirmListener): () => void {
  const entry: ConfirmListener = (decision) => listener(decision);
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

/** Hands `decision` to every listener, in the order they came; one listener's throw spares the others. */
export function emitConfirmDecision(decision: ConfirmDecision): void {
  for (const listener of [...listeners]) {
    try {
      listener(decision);
    } catch (error) {
      console.warn("[orvane:deep-text] listener confirm bus KO", error);
    }
  }
}
