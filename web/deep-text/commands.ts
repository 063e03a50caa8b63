import { isDesktopShell } from "../shared/platform";
import { isEffectiveEdit, type EditInput } from "../workspace";

/** The text around the caret of the focused field (UTF-16 positions). */
export interface CaretWindow {
  windowText: string;
  caretOffset: number;
  fieldLen: number;
  mode: string;
  target: string;
}

/** The focused application's selection, copied through the clipboard. */
export interface SelectionCopy {
  selectionText: string | null;
  hasSelection: boolean;
  clipboardRestored: boolean;
  mode: string;
}

export interface SkippedEdit {
  index: number;
  reason: string;
}

export interface ApplyEditsReport {
  applied: number;
  total: number;
  mode: string;
  target: string;
  skipped: SkippedEdit[];
  error: string | null;
}

export type CommandCall = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

let call: CommandCall = async (command, args) => {
  // Loaded on first use: the web edition never fetches the shell's client library.
  const { invoke } = await import("../shared/shell-client");
  return invoke(command, args);
};
let inShell: () => boolean = isDesktopShell;

/** Tests hand in the native side. */
export function setDeepTextCommands(next: { call: CommandCall; inShell: () => boolean }): void {
  call = next.call;
  inShell = next.inShell;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const isCount = (value: unknown): value is number =>
  typeof value === "number" && Number.isInteger(value) && value >= 0;
const text = (value: unknown): string => (typeof value === "string" ? value : "");

// An answer of another shape is a fault of the native side, reported like its own errors.
function malformed(command: string): Error {
  return new Error(`DEEP_TEXT_MALFORMED_ANSWER: ${command}`);
}

export async function readCaretWindow(): Promise<CaretWindow> {
  if (!inShell()) throw new Error("DEEP_TEXT_READ_UNSUPPORTED_PLATFORM");
  const answer: unknown = await call("read_caret_window", {});
  if (!isRecord(answer) || typeof answer.windowText !== "string" || !isCount(answer.caretOffset))
    throw malformed("read_caret_window");
  return {
    windowText: answer.windowText,
    caretOffset: answer.caretOffset,
    fieldLen: isCount(answer.fieldLen) ? answer.fieldLen : answer.windowText.length,
    mode: text(answer.mode),
    target: text(answer.target),
  };
}

export async function readSelectionClipboard(): Promise<SelectionCopy> {
  if (!inShell()) throw new Error("DEEP_TEXT_SELECTION_UNSUPPORTED_PLATFORM");
  const answer: unknown = await call("read_selection_clipboard", {});
  if (!isRecord(answer) || typeof answer.hasSelection !== "boolean")
    throw malformed("read_selection_clipboard");
  return {
    selectionText: typeof answer.selectionText === "string" ? answer.selectionText : null,
    hasSelection: answer.hasSelection,
    clipboardRestored: answer.clipboardRestored === true,
    mode: text(answer.mode),
  };
}

function skippedOf(value: unknown): SkippedEdit[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isRecord).map((entry) => ({
    index: isCount(entry.index) ? entry.index : -1,
    reason: text(entry.reason),
  }));
}

/** Writes the effective edits into the focused field; none at all is an empty report. */
export async function applyTextEdits(edits: readonly EditInput[]): Promise<ApplyEditsReport> {
  const effective = edits.filter(isEffectiveEdit);
  if (effective.length === 0)
    return { applied: 0, total: 0, mode: "", target: "", skipped: [], error: null };
  if (!inShell()) throw new Error("DEEP_TEXT_UNSUPPORTED_PLATFORM");
  const answer: unknown = await call("apply_text_edits", {
    edits: effective.map(({ anchorBefore, oldText, newText }) => ({
      anchorBefore,
      oldText,
      newText,
    })),
  });
  if (!isRecord(answer) || !isCount(answer.applied)) throw malformed("apply_text_edits");
  return {
    applied: answer.applied,
    total: isCount(answer.total) ? answer.total : effective.length,
    mode: text(answer.mode),
    target: text(answer.target),
    skipped: skippedOf(answer.skipped),
    error: typeof answer.error === "string" && answer.error ? answer.error : null,
  };
}
