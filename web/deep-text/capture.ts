import { readCaretWindow, readSelectionClipboard } from "./commands";

/** The text an edit cycle works on. */
export interface CapturedContext {
  context: { window: string; caret?: number };
  /** How the native side read it. */
  mode: string;
}

export type CaptureFailure =
  "permission-denied" | "unsupported-platform" | "unreadable-field" | "no-content" | "read-failed";

export type CaptureResult =
  { ok: true; captured: CapturedContext } | { ok: false; failure: CaptureFailure };

export const CAPTURE_TTL_MS = 120_000;

export function isCaptureExpired(takenAt: number, now: number, validMs = CAPTURE_TTL_MS): boolean {
  return now - takenAt >= validMs;
}

/** A command's error is the native text; a thrown Error's, its message. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "";
}

function refusal(error: unknown): CaptureFailure | null {
  const text = errorText(error);
  if (text.includes("ACCESSIBILITY_DENIED")) return "permission-denied";
  if (text.includes("UNSUPPORTED_PLATFORM")) return "unsupported-platform";
  return null;
}

const hasContent = (text: string | null): text is string => text !== null && text.trim() !== "";

/** The selection of the focused application, for fields the caret read cannot see. */
export async function captureSelection(failure: CaptureFailure): Promise<CaptureResult> {
  try {
    const copy = await readSelectionClipboard();
    if (copy.hasSelection && hasContent(copy.selectionText))
      return { ok: true, captured: { context: { window: copy.selectionText }, mode: copy.mode } };
    return { ok: false, failure };
  } catch (error) {
    return { ok: false, failure: refusal(error) ?? "read-failed" };
  }
}

/** The text around the caret, else the selection. */
export async function captureTargetText(): Promise<CaptureResult> {
  let read;
  try {
    read = await readCaretWindow();
  } catch (error) {
    const refused = refusal(error);
    if (refused) return { ok: false, failure: refused };
    return captureSelection("unreadable-field");
  }
  if (!hasContent(read.windowText)) return captureSelection("no-content");
  return {
    ok: true,
    captured: { context: { window: read.windowText, caret: read.caretOffset }, mode: read.mode },
  };
}
