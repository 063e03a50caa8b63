import type { DictationMode } from "../../shared/settings";

export type AssistantWarning =
  | "assistant-empty"
  | "assistant-failed"
  | "assistant-rejected"
  | "persist-failed"
  | "persist-missing";

export interface DictationOutcome {
  /** The text to show. */
  document: string;
  recordId: string | null;
  /** The text to insert; none when the assistant's answer was rejected. */
  delta: string | null;
  warning: AssistantWarning | null;
}

/**
 * The dictation mode's outcome is the transcript itself. The assistant's rewriting is not
 * built yet: until then the assistant mode keeps the transcript as well.
 */
export async function finishDictationText(input: {
  recordId: string | null;
  mode: DictationMode;
  rawText: string;
}): Promise<DictationOutcome> {
  const text = input.rawText.trim();
  return { document: text, recordId: input.recordId, delta: text, warning: null };
}

export function assistantWarningText(
  _warning: AssistantWarning,
): { title: string; text: string } | null {
  return null;
}
