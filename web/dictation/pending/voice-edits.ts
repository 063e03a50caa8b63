import type { DictationMode } from "../../shared/settings";
export { observeInsertedText } from "../../deep-text";

/** Voice edits of other applications' text: no transcript is an edit until they land. */
export function parseSpokenMode(text: string): { mode: DictationMode | null; text: string } {
  return { mode: null, text };
}
export function isEditInstruction(_text: string): boolean {
  return false;
}
export function prefetchCapture(): void {}
export function dropCapture(): void {}
