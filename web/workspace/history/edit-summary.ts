/** An edit applied to a text: what stood before it, what it replaced and by what. */
export interface AppliedEdit {
  oldText: string;
  newText: string;
  anchorBefore?: string;
}

export const ASSISTANT_EDIT_HEADER = "--- modification assistant ---";
const EDIT_TEXT_MAX = 160;

function editText(text: string): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > EDIT_TEXT_MAX ? `${flat.slice(0, EDIT_TEXT_MAX).trimEnd()}…` : flat;
}

export function isEffectiveEdit(edit: Pick<AppliedEdit, "oldText" | "newText">): boolean {
  return edit.oldText !== "" || edit.newText !== "";
}

function editLine(edit: AppliedEdit): string {
  if (edit.oldText === "") return `• + « ${editText(edit.newText)} »`;
  if (edit.newText === "") return `• − « ${editText(edit.oldText)} »`;
  return `• « ${editText(edit.oldText)} » → « ${editText(edit.newText)} »`;
}

/** The record's final text after edits applied to another application's text. */
export function formatAssistantEditSummary(
  instruction: string,
  edits: readonly AppliedEdit[],
): string {
  const lines = edits.filter(isEffectiveEdit).map(editLine);
  return [
    ASSISTANT_EDIT_HEADER,
    `Instruction : ${instruction.trim()}`,
    "",
    "Modifications :",
    ...(lines.length ? lines : ["• (aucune)"]),
  ].join("\n");
}

export interface ParsedEditSummary {
  instruction: string;
  body: string;
}

const INSTRUCTION = /^Instruction[ \t]*:[ \t]*([\s\S]*?)(?:\n\s*\n|\n(?=[A-ZÀ-Ü])|$)/;

/** Reads back what `formatAssistantEditSummary` wrote; any other text gives null. */
export function parseAssistantEditSummary(text: string): ParsedEditSummary | null {
  const trimmed = text.trim();
  if (!trimmed.startsWith(ASSISTANT_EDIT_HEADER)) return null;
  const rest = trimmed.slice(ASSISTANT_EDIT_HEADER.length).trim();
  const match = INSTRUCTION.exec(rest);
  if (!match) return { instruction: "", body: rest };
  return {
    instruction: (match[1] ?? "").trim(),
    body: rest.slice(match[0].length).trim(),
  };
}
