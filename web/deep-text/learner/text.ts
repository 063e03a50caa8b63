import { diffWords } from "../../workspace";
import { FRENCH_STOP_WORDS } from "./stop-words";

export interface CorrectionPair {
  wrongForm: string;
  correctForm: string;
}

export const MAX_CORRECTION_WORDS = 3;
export const MIN_CORRECTION_CHARS = 4;
export const CORRECTION_LENGTH_RATIO = 0.5;
export const CORRECTION_SIMILARITY = 0.55;
export const PHONETIC_SIMILARITY = 0.7;
export const MIN_SPAN_MATCH = 0.35;

/** Letters and digits, joined into one word by single apostrophes or hyphens (l'allergie). */
export const WORD_PATTERN = /[\p{L}\p{N}]+(?:['’-][\p{L}\p{N}]+)*/gu;

const EDGE_PUNCTUATION = /^[\s.,;:!?…·•«»"'“”‘’()[\]{}/\\-]+|[\s.,;:!?…·•«»"'“”‘’()[\]{}/\\-]+$/g;

interface Word {
  text: string;
  index: number;
}

function wordsOf(text: string): Word[] {
  return [...text.matchAll(WORD_PATTERN)].map((m) => ({ text: m[0], index: m.index }));
}

export function foldWord(text: string): string {
  return text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]/g, "");
}

export function trimWordPunctuation(text: string): string {
  return text.replace(EDGE_PUNCTUATION, "").replace(/\s+/g, " ").trim();
}

/** Edit distance over UTF-16 units, two rows of the table at a time. */
export function levenshtein(a: string, b: string): number {
  if (a === b) return 0;
  if (!a.length) return b.length;
  if (!b.length) return a.length;
  let previous = new Uint32Array(b.length + 1);
  let current = new Uint32Array(b.length + 1);
  for (let j = 0; j <= b.length; j += 1) previous[j] = j;
  for (let i = 1; i <= a.length; i += 1) {
    current[0] = i;
    const ai = a.charCodeAt(i - 1);
    for (let j = 1; j <= b.length; j += 1) {
      const substitution = previous[j - 1]! + (ai === b.charCodeAt(j - 1) ? 0 : 1);
      current[j] = Math.min(previous[j]! + 1, current[j - 1]! + 1, substitution);
    }
    [previous, current] = [current, previous];
  }
  return previous[b.length]!;
}

export function similarity(a: string, b: string): number {
  const longer = Math.max(a.length, b.length);
  return longer === 0 ? 1 : 1 - levenshtein(a, b) / longer;
}

export function lengthRatio(a: string, b: string): number {
  const longer = Math.max(a.length, b.length);
  return longer === 0 ? 1 : Math.min(a.length, b.length) / longer;
}

export function phoneticKey(text: string): string {
  return foldWord(text)
    .replace(/ph/g, "f")
    .replace(/gn/g, "n")
    .replace(/qu/g, "k")
    .replace(/c(?=[eiy])/g, "s")
    .replace(/c/g, "k")
    .replace(/g(?=[eiy])/g, "j")
    .replace(/[hwy]/g, "")
    .replace(/[aeiou]/g, "")
    .replace(/(.)\1+/g, "$1");
}

export function soundsAlike(a: string, b: string): boolean {
  const fa = foldWord(a);
  const fb = foldWord(b);
  if (!fa || !fb) return false;
  if (fa.includes(fb) || fb.includes(fa)) return lengthRatio(fa, fb) >= CORRECTION_LENGTH_RATIO;
  const ka = phoneticKey(fa);
  const kb = phoneticKey(fb);
  return ka !== "" && kb !== "" && similarity(ka, kb) >= PHONETIC_SIMILARITY;
}

export const isStopWord = (word: string) => FRENCH_STOP_WORDS.has(foldWord(word));

/** The side's words without stop words, or null when it has no word or too many. */
function contentOf(side: string): string | null {
  const words = wordsOf(side);
  if (words.length < 1 || words.length > MAX_CORRECTION_WORDS) return null;
  const kept = words.filter((w) => !isStopWord(w.text)).map((w) => w.text);
  return kept.length ? kept.join(" ") : null;
}

export function isPlausibleCorrection(wrong: string, correct: string): boolean {
  const w = trimWordPunctuation(wrong);
  const c = trimWordPunctuation(correct);
  if (!w || !c || w === c) return false;
  const wrongContent = contentOf(w);
  const correctContent = contentOf(c);
  // Equal contents: the sides differ only by stop words, which is no correction.
  if (wrongContent === null || correctContent === null || wrongContent === correctContent) {
    return false;
  }
  if (wrongContent.length < MIN_CORRECTION_CHARS || correctContent.length < MIN_CORRECTION_CHARS) {
    return false;
  }
  const fw = foldWord(wrongContent);
  const fc = foldWord(correctContent);
  if (!fw || !fc || lengthRatio(fw, fc) < CORRECTION_LENGTH_RATIO) return false;
  return similarity(fw, fc) >= CORRECTION_SIMILARITY || soundsAlike(wrongContent, correctContent);
}

/** Each plausible word replacement between two versions of a text, in order, once each. */
export function extractCorrections(oldText: string, newText: string): CorrectionPair[] {
  if (!oldText || !newText || oldText === newText) return [];
  const segments = diffWords(oldText, newText);
  const pairs: CorrectionPair[] = [];
  const kept = new Set<string>();
  for (let i = 0; i + 1 < segments.length; i += 1) {
    const removed = segments[i]!;
    const added = segments[i + 1]!;
    if (removed.kind !== "removed" || added.kind !== "added") continue;
    const wrongForm = trimWordPunctuation(removed.text);
    const correctForm = trimWordPunctuation(added.text);
    if (!isPlausibleCorrection(wrongForm, correctForm)) continue;
    const key = `${foldWord(wrongForm)}→${foldWord(correctForm)}`;
    if (kept.has(key)) continue;
    kept.add(key);
    pairs.push({ wrongForm, correctForm });
  }
  return pairs;
}

/** The run of words of the text most like the span, or null below `MIN_SPAN_MATCH`. */
export function bestWordWindow(text: string, span: string): string | null {
  const words = wordsOf(text);
  if (!words.length) return null;
  const spanWords = wordsOf(span);
  const n = spanWords.length;
  const target = spanWords.map((w) => foldWord(w.text)).join(" ");
  const folded = words.map((w) => foldWord(w.text));
  let best: { score: number; from: number; to: number } | null = null;
  for (const size of [n, n - 1, n + 1, n + 2]) {
    if (size < 1) continue;
    for (let from = 0; from + size <= words.length; from += 1) {
      const score = similarity(target, folded.slice(from, from + size).join(" "));
      if (!best || score > best.score) best = { score, from, to: from + size - 1 };
    }
  }
  if (!best || best.score < MIN_SPAN_MATCH) return null;
  const last = words[best.to]!;
  return text.slice(words[best.from]!.index, last.index + last.text.length);
}

/** Where the pasted span stands now in the field's text, found by its context or its words. */
export function locateObservedSpan(
  fieldText: string,
  span: string,
  contextBefore: string,
  contextAfter: string,
): string | null {
  if (!fieldText || !span) return null;
  const at = contextBefore ? fieldText.indexOf(contextBefore) : -1;
  if (at >= 0) {
    const start = at + contextBefore.length;
    const end = contextAfter ? fieldText.indexOf(contextAfter, start) : -1;
    if (end >= 0) return fieldText.slice(start, end);
    const chunk = fieldText.slice(start, start + Math.ceil(1.6 * span.length) + 16);
    return bestWordWindow(chunk, span) ?? chunk.slice(0, span.length);
  }
  if (fieldText.includes(span)) return span;
  return bestWordWindow(fieldText, span);
}
