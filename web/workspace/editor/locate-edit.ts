/** An edit proposed against a text: the passage before it, the text it replaces, the new text. */
export interface EditInput {
  anchorBefore: string;
  oldText: string;
  newText: string;
}

export interface TextSpan {
  start: number;
  end: number;
}

export interface NormalizedText {
  text: string;
  /** Per output character, the input range it came from (UTF-16 units). */
  starts: number[];
  ends: number[];
}

const isInvisible = (c: string) => /[\u200B-\u200D\u2060\uFEFF\u00AD]/.test(c);
const isWhite = (c: string) => /\s/.test(c);

function foldQuote(c: string): string {
  if (c === "\u2018" || c === "\u2019" || c === "\u02BC") return "'";
  if (c === "\u201C" || c === "\u201D") return '"';
  return c;
}

/** Matching form: invisible characters dropped, white-space runs one space, quotes straight. */
export function normalizeForMatch(input: string): NormalizedText {
  let text = "";
  const starts: number[] = [];
  const ends: number[] = [];
  let at = 0;
  while (at < input.length) {
    const c = input[at]!;
    if (isInvisible(c)) {
      at += 1;
      continue;
    }
    if (isWhite(c)) {
      const start = at;
      at += 1;
      while (at < input.length && (isWhite(input[at]!) || isInvisible(input[at]!))) at += 1;
      text += " ";
      starts.push(start);
      ends.push(at);
      continue;
    }
    text += foldQuote(c);
    starts.push(at);
    ends.push(at + 1);
    at += 1;
  }
  return { text, starts, ends };
}

/** Where an edit applies in the text, tolerant of spacing, quotes and invisible characters. */
export function locateEdit(text: string, edit: EditInput): TextSpan | null {
  const anchor = edit.anchorBefore ?? "";
  const oldText = edit.oldText ?? "";
  const needle = anchor + oldText;
  if (!needle) return { start: 0, end: 0 };
  const exact = text.indexOf(needle);
  if (exact >= 0) {
    const start = exact + anchor.length;
    return { start, end: start + oldText.length };
  }
  const hay = normalizeForMatch(text);
  const wanted = normalizeForMatch(needle).text;
  if (!wanted.trim()) return null;
  const o = hay.text.indexOf(wanted);
  if (o < 0) return null;
  const length = wanted.length;
  const a = normalizeForMatch(anchor).text.length;
  const f = normalizeForMatch(oldText).text.length;
  const end = hay.ends[o + length - 1] ?? text.length;
  if (f === 0) {
    const at = a > 0 ? hay.ends[o + a - 1]! : hay.starts[o]!;
    return { start: at, end: at };
  }
  const first = Math.min(o + Math.max(0, length - f), o + length - 1);
  return { start: hay.starts[first]!, end };
}
