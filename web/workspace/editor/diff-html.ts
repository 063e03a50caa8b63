import { plainTextToHtml } from "../text";
import { diffWords } from "./diff-words";
import { locateEdit, type EditInput } from "./locate-edit";

const DEL_OPEN = "\uE010";
const DEL_CLOSE = "\uE011";
const INS_OPEN = "\uE012";
const INS_CLOSE = "\uE013";
const LINE = "\u2028";
const MARKERS = /[\uE010-\uE013]/g;

interface LocatedEdit {
  start: number;
  oldText: string;
  newText: string;
}

const stripMarkers = (text: string) => text.replace(MARKERS, "");

function refine(edit: LocatedEdit): LocatedEdit[] {
  if (!edit.oldText || !edit.newText) return [edit];
  const out: LocatedEdit[] = [];
  let cursor = edit.start;
  for (const segment of diffWords(edit.oldText, edit.newText, { looseWhitespace: true })) {
    if (segment.kind === "equal") cursor += segment.text.length;
    else if (segment.kind === "removed") {
      out.push({ start: cursor, oldText: segment.text, newText: "" });
      cursor += segment.text.length;
    } else {
      const last = out[out.length - 1];
      if (last && last.start + last.oldText.length === cursor && !last.newText)
        last.newText = segment.text;
      else out.push({ start: cursor, oldText: "", newText: segment.text });
    }
  }
  return out;
}

/**
 * The baseline with each located edit shown as a deletion and an insertion. Markers already in
 * the texts are removed first, so outside text can never open or close a tag.
 */
export function renderDiffHtml(baselineText: string, edits: EditInput[]): string {
  const baseline = stripMarkers(baselineText);
  const located: LocatedEdit[] = [];
  for (const raw of edits) {
    const edit: EditInput = {
      anchorBefore: stripMarkers(String(raw.anchorBefore ?? "")),
      oldText: stripMarkers(String(raw.oldText ?? "")),
      newText: stripMarkers(String(raw.newText ?? "")),
    };
    if (!edit.oldText && !edit.newText) continue;
    const span = locateEdit(baseline, edit);
    if (!span) continue;
    located.push(
      ...refine({
        start: span.start,
        oldText: baseline.slice(span.start, span.end),
        newText: edit.newText,
      }),
    );
  }
  located.sort((a, b) => a.start - b.start);
  const kept: LocatedEdit[] = [];
  let lastEnd = -1;
  for (const edit of located) {
    if (kept.length > 0 && edit.start < lastEnd) continue;
    kept.push(edit);
    lastEnd = edit.start + edit.oldText.length;
  }
  let marked = "";
  let at = 0;
  for (const edit of kept) {
    marked += baseline.slice(at, edit.start);
    if (edit.oldText) marked += DEL_OPEN + edit.oldText.replace(/\n/g, LINE) + DEL_CLOSE;
    if (edit.newText) marked += INS_OPEN + edit.newText.replace(/\n/g, LINE) + INS_CLOSE;
    at = edit.start + edit.oldText.length;
  }
  marked += baseline.slice(at);
  return plainTextToHtml(marked)
    .replaceAll(DEL_OPEN, '<del class="diff-del">')
    .replaceAll(DEL_CLOSE, "</del>")
    .replaceAll(INS_OPEN, '<ins class="diff-ins">')
    .replaceAll(INS_CLOSE, "</ins>")
    .replaceAll(LINE, "<br>");
}

export function acceptDiffHtml(html: string): string {
  return html.replace(/<del\b[^>]*>[\s\S]*?<\/del>/gi, "").replace(/<\/?ins\b[^>]*>/gi, "");
}

export function rejectDiffHtml(html: string): string {
  return html.replace(/<ins\b[^>]*>[\s\S]*?<\/ins>/gi, "").replace(/<\/?del\b[^>]*>/gi, "");
}
