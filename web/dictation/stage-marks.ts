/**
 * The stages of the latest dictation as performance marks, for the key-up-to-text figures read
 * from the page. Each new dictation clears the previous one's, so marks never pile up.
 */
export const DICTATION_STAGES = [
  "start",
  "slot",
  "socket-open",
  "recording-started",
  "capture-started",
  "first-block",
  "first-chunk-sent",
  "released",
  "stop",
  "capture-stopped",
  "recording-stopped",
  "transcript",
  "delivered",
  "document-saved",
  "ended",
] as const;
export type DictationStage = (typeof DICTATION_STAGES)[number];

export const STAGE_MARK_PREFIX = "orvane-dictation:";

function marks(): Pick<Performance, "mark" | "clearMarks"> | null {
  return typeof performance !== "undefined" && typeof performance.mark === "function"
    ? performance
    : null;
}

export function markDictationStage(stage: DictationStage): void {
  const perf = marks();
  if (!perf) return;
  if (stage === "start") for (const s of DICTATION_STAGES) perf.clearMarks(STAGE_MARK_PREFIX + s);
  perf.mark(STAGE_MARK_PREFIX + stage);
}
