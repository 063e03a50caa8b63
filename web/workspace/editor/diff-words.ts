export type DiffKind = "equal" | "added" | "removed";

export interface DiffSegment {
  kind: DiffKind;
  text: string;
}

export interface DiffOptions {
  looseWhitespace?: boolean;
}

/** Above this many units (tokens, else sentences) the diff degrades instead of growing. */
export const DIFF_TOKEN_LIMIT = 400;

const isSpace = (token: string) => /^\s+$/.test(token);

function tokensEqual(a: string, b: string, loose: boolean): boolean {
  return a === b || (loose && isSpace(a) && isSpace(b));
}

export function tokenize(text: string): string[] {
  return text.match(/\S+|\s+/g) ?? [];
}

function push(segments: DiffSegment[], kind: DiffKind, text: string): void {
  if (!text) return;
  const last = segments[segments.length - 1];
  if (last?.kind === kind) last.text += text;
  else segments.push({ kind, text });
}

function isBridge(segments: DiffSegment[], at: number): boolean {
  const segment = segments[at]!;
  if (segment.kind !== "equal" || !isSpace(segment.text)) return false;
  const before = segments[at - 1];
  const after = segments[at + 1];
  return !!before && !!after && before.kind !== "equal" && after.kind !== "equal";
}

/** A whitespace-only equal run between two changes joins them into one change. */
export function mergeAdjacentChanges(segments: DiffSegment[]): DiffSegment[] {
  const out: DiffSegment[] = [];
  let at = 0;
  while (at < segments.length) {
    const segment = segments[at]!;
    if (segment.kind === "equal" && !isBridge(segments, at)) {
      push(out, "equal", segment.text);
      at += 1;
      continue;
    }
    let removed = "";
    let added = "";
    while (at < segments.length) {
      const current = segments[at]!;
      if (current.kind === "equal" && !isBridge(segments, at)) break;
      if (current.kind !== "added") removed += current.text;
      if (current.kind !== "removed") added += current.text;
      at += 1;
    }
    push(out, "removed", removed);
    push(out, "added", added);
  }
  return out;
}

/** Longest common subsequence on one flat table of 32-bit integers, ties favouring removal. */
export function lcsDiff(a: string[], b: string[], loose = false): DiffSegment[] {
  const width = b.length + 1;
  const table = new Int32Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; i -= 1) {
    for (let j = b.length - 1; j >= 0; j -= 1) {
      table[i * width + j] = tokensEqual(a[i]!, b[j]!, loose)
        ? table[(i + 1) * width + j + 1]! + 1
        : Math.max(table[(i + 1) * width + j]!, table[i * width + j + 1]!);
    }
  }
  const segments: DiffSegment[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (tokensEqual(a[i]!, b[j]!, loose)) {
      push(segments, "equal", a[i]!);
      i += 1;
      j += 1;
    } else if (table[(i + 1) * width + j]! >= table[i * width + j + 1]!) {
      push(segments, "removed", a[i]!);
      i += 1;
    } else {
      push(segments, "added", b[j]!);
      j += 1;
    }
  }
  for (; i < a.length; i += 1) push(segments, "removed", a[i]!);
  for (; j < b.length; j += 1) push(segments, "added", b[j]!);
  return mergeAdjacentChanges(segments);
}

function sentences(tokens: string[]): string[] {
  const out: string[] = [];
  let current = "";
  for (const token of tokens) {
    current += token;
    if (/[.!?;:]$/.test(token) || token.includes("\n")) {
      out.push(current);
      current = "";
    }
  }
  if (current) out.push(current);
  return out;
}

function replaceWhole(oldTokens: string[], newTokens: string[]): DiffSegment[] {
  const segments: DiffSegment[] = [];
  push(segments, "removed", oldTokens.join(""));
  push(segments, "added", newTokens.join(""));
  return segments;
}

export function diffTokens(oldTokens: string[], newTokens: string[], loose = false): DiffSegment[] {
  if (oldTokens.length === 0 || newTokens.length === 0) return replaceWhole(oldTokens, newTokens);
  if (oldTokens.length + newTokens.length <= DIFF_TOKEN_LIMIT)
    return lcsDiff(oldTokens, newTokens, loose);

  const oldSentences = sentences(oldTokens);
  const newSentences = sentences(newTokens);
  const uncut =
    oldSentences.length === oldTokens.length && newSentences.length === newTokens.length;
  if (oldSentences.length + newSentences.length > DIFF_TOKEN_LIMIT || uncut)
    return replaceWhole(oldTokens, newTokens);

  const segments: DiffSegment[] = [];
  const coarse = lcsDiff(oldSentences, newSentences);
  let removed = "";
  let added = "";
  const flush = () => {
    if (!removed && !added) return;
    const a = tokenize(removed);
    const b = tokenize(added);
    const fine =
      a.length + b.length <= DIFF_TOKEN_LIMIT && a.length > 0 && b.length > 0
        ? lcsDiff(a, b, loose)
        : replaceWhole(a, b);
    for (const segment of fine) push(segments, segment.kind, segment.text);
    removed = "";
    added = "";
  };
  for (const segment of coarse) {
    if (segment.kind === "equal") {
      flush();
      push(segments, "equal", segment.text);
    } else if (segment.kind === "removed") removed += segment.text;
    else added += segment.text;
  }
  flush();
  return mergeAdjacentChanges(segments);
}

/** Word-level diff: the equal and removed texts rebuild the old text, equal and added the new. */
export function diffWords(
  oldText: string,
  newText: string,
  options: DiffOptions = {},
): DiffSegment[] {
  const loose = options.looseWhitespace ?? false;
  if (oldText === newText) return oldText ? [{ kind: "equal", text: oldText }] : [];
  if (!oldText) return [{ kind: "added", text: newText }];
  if (!newText) return [{ kind: "removed", text: oldText }];

  const a = tokenize(oldText);
  const b = tokenize(newText);
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && tokensEqual(a[prefix]!, b[prefix]!, loose))
    prefix += 1;
  let suffix = 0;
  while (
    suffix < a.length - prefix &&
    suffix < b.length - prefix &&
    tokensEqual(a[a.length - 1 - suffix]!, b[b.length - 1 - suffix]!, loose)
  )
    suffix += 1;

  const segments: DiffSegment[] = [];
  push(segments, "equal", a.slice(0, prefix).join(""));
  const middle = diffTokens(
    a.slice(prefix, a.length - suffix),
    b.slice(prefix, b.length - suffix),
    loose,
  );
  for (const segment of middle) push(segments, segment.kind, segment.text);
  push(segments, "equal", a.slice(a.length - suffix).join(""));
  return segments;
}
