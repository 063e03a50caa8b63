import type { EditPreviewItem } from "../windows";
import { diffWords, isEffectiveEdit, type EditInput } from "../workspace";

export const MAX_PREVIEW_EDITS = 12;
export const PREVIEW_CONTEXT_CHARS = 180;
const SUMMARY_SIDE_CHARS = 200;

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

// Characters are code points: a cut never splits an emoji into a lone surrogate.
const chars = (text: string) => Array.from(text);

/** One line: whitespace runs become one space, and past `max` characters the rest is "…". */
export function truncateOneLine(text: string, max = 90): string {
  const flat = chars(collapse(text));
  return flat.length > max ? `${flat.slice(0, max).join("")}…` : flat.join("");
}

const quoted = (text: string) => `« ${truncateOneLine(text, SUMMARY_SIDE_CHARS)} »`;

function summaryLine(edit: EditInput): string {
  if (edit.oldText === "") return `+ ${quoted(edit.newText)}`;
  if (edit.newText === "") return `\u2212 ${quoted(edit.oldText)}`;
  return `${quoted(edit.oldText)} → ${quoted(edit.newText)}`;
}

/** The preview's text form: one line per edit, the first twelve, then how many are left. */
export function summarizeEdits(edits: readonly EditInput[]): string {
  const effective = edits.filter(isEffectiveEdit);
  if (effective.length === 0) return "Aucune modification";
  const lines = effective.slice(0, MAX_PREVIEW_EDITS).map(summaryLine);
  const left = effective.length - MAX_PREVIEW_EDITS;
  if (left > 0) lines.push(`+${left} autre${left > 1 ? "s" : ""}`);
  return lines.join("\n");
}

function locate(edit: EditInput, windowText: string): { start: number; end: number } | null {
  if (!windowText) return null;
  if (edit.oldText) {
    const withAnchor = edit.anchorBefore
      ? windowText.indexOf(edit.anchorBefore + edit.oldText)
      : -1;
    if (withAnchor >= 0) {
      const start = withAnchor + edit.anchorBefore.length;
      return { start, end: start + edit.oldText.length };
    }
    const alone = windowText.indexOf(edit.oldText);
    return alone >= 0 ? { start: alone, end: alone + edit.oldText.length } : null;
  }
  if (!edit.anchorBefore) return null;
  const anchor = windowText.indexOf(edit.anchorBefore);
  if (anchor < 0) return null;
  const point = anchor + edit.anchorBefore.length;
  return { start: point, end: point };
}

function tail(text: string): { text: string; truncated: boolean } {
  const flat = chars(collapse(text));
  const truncated = flat.length > PREVIEW_CONTEXT_CHARS;
  return { text: flat.slice(-PREVIEW_CONTEXT_CHARS).join(""), truncated };
}

function head(text: string): { text: string; truncated: boolean } {
  const flat = chars(collapse(text));
  const truncated = flat.length > PREVIEW_CONTEXT_CHARS;
  return { text: flat.slice(0, PREVIEW_CONTEXT_CHARS).join(""), truncated };
}

/** The preview's cards: each edit with the text around it in the captured window. */
export function buildEditPreview(
  edits: readonly EditInput[],
  windowText: string,
): EditPreviewItem[] {
  return edits
    .filter(isEffectiveEdit)
    .slice(0, MAX_PREVIEW_EDITS)
    .map((edit, i) => {
      const span = locate(edit, windowText);
      const before = tail(span ? windowText.slice(0, span.start) : edit.anchorBefore);
      const after = span ? head(windowText.slice(span.end)) : { text: "", truncated: false };
      return {
        index: i + 1,
        kind: edit.oldText === "" ? "insert" : edit.newText === "" ? "delete" : "replace",
        context: before.text,
        contextTruncated: before.truncated,
        contextAfter: after.text,
        contextAfterTruncated: after.truncated,
        segments: diffWords(edit.oldText, edit.newText),
      };
    });
}
