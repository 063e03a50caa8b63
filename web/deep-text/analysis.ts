import type { DictationMode } from "../shared/settings";
import {
  ADD_PLACES,
  ADD_VERBS,
  CHANGE_VERBS,
  EDIT_VERBS,
  FILLER_WORDS,
  PREFERENCE_PHRASES,
  PURPOSE_VERBS,
  PUT_VERBS,
  REPLACE_LINKS,
  REPLACE_VERBS,
  SECTION_LEADS,
  SECTION_NOUNS,
  TARGET_NOUNS,
  WRITE_VERBS,
} from "./word-lists";

const COMBINING_MARKS = /[\u0300-\u036f]/g;

/** Lower case without accents; the comparisons of spoken words never depend on them. */
export function foldAccents(text: string): string {
  return text.toLowerCase().normalize("NFD").replace(COMBINING_MARKS, "");
}

const SPOKEN_MODE = /^mode\s+(assistant|dictee)\b[\s,.:;!?-]*/;

/**
 * How many characters of `text` fold into the first `folded` characters of its folded form: a
 * decomposed accent is two characters before folding and one after.
 */
function originalLength(text: string, folded: number): number {
  let produced = 0;
  let index = 0;
  for (const char of text) {
    if (produced >= folded) break;
    produced += foldAccents(char).length;
    index += char.length;
  }
  // Marks that follow the last consumed letter fold to nothing and belong to it.
  while (index < text.length && /^[\u0300-\u036f]$/.test(text[index]!)) index += 1;
  return index;
}

/** A leading "mode assistant" or "mode dictée" switches the mode; the rest is the text. */
export function parseSpokenMode(text: string): { mode: DictationMode | null; text: string } {
  const start = text.trimStart();
  const match = SPOKEN_MODE.exec(foldAccents(start));
  if (!match) return { mode: null, text: start };
  return {
    mode: match[1] === "assistant" ? "assistant" : "dictation",
    text: start.slice(originalLength(start, match[0].length)).trimStart(),
  };
}

export function normalizeInstruction(text: string): string {
  return foldAccents(text.trim().replace(/[\u200B-\u200D\uFEFF]/g, ""))
    .replace(/\s+/g, " ")
    .trim();
}

const alternatives = (words: readonly string[]) => `(?:${words.join("|")})`;
const word = (words: readonly string[]) => `\\b${alternatives(words)}\\b`;
const within = (n: number) => `[\\s\\S]{0,${n}}?`;

const LEADING_FILLER = new RegExp(`^${alternatives(FILLER_WORDS)}[,.\\s!:;…-]+`);

/** Drops up to three spoken fillers ("euh, bon, …") from the start. */
export function stripLeadingFillers(text: string): string {
  let rest = text;
  for (let i = 0; i < 3; i += 1) {
    const match = LEADING_FILLER.exec(rest);
    if (!match) break;
    rest = rest.slice(match[0].length);
  }
  return rest;
}

const TARGET_NOUN = new RegExp(word(TARGET_NOUNS));
const RULE_C = new RegExp(`${word(REPLACE_VERBS)}${within(80)}${word(REPLACE_LINKS)}`);
const EDIT_VERB = new RegExp(`${word(EDIT_VERBS)}|${word(PUT_VERBS)}\\s+a\\s+jour\\b`);
const OPENING_VERB = new RegExp(`^${word([...EDIT_VERBS, ...CHANGE_VERBS])}`);
const PREFERENCE = new RegExp(word(PREFERENCE_PHRASES));
const ADDITION = new RegExp(`${word(ADD_VERBS)}${within(60)}${word(ADD_PLACES)}`);
const SECTION_WRITE = new RegExp(
  `${word(SECTION_LEADS)}${within(40)}${word(SECTION_NOUNS)}${within(60)}${word(WRITE_VERBS)}`,
);
const CHANGE = new RegExp(word(CHANGE_VERBS));
const PURPOSE = new RegExp(`\\bpour\\s+${word(PURPOSE_VERBS)}`);

const RULES: readonly ((text: string) => boolean)[] = [
  (t) => EDIT_VERB.test(t), // A: an edit verb anywhere, or "mettre à jour"
  (t) => OPENING_VERB.test(t), // B: opens with an edit verb or "change"
  (t) => RULE_C.test(t), // C: "remplace … par"
  (t) => PREFERENCE.test(t), // D: "au lieu de", "plutôt que"
  (t) => ADDITION.test(t), // E: "ajoute … à la fin"
  (t) => SECTION_WRITE.test(t), // F: "dans la conclusion … mets"
  (t) => CHANGE.test(t) && (TARGET_NOUN.test(t) || RULE_C.test(t)), // G
  (t) => PURPOSE.test(t) && TARGET_NOUN.test(t), // H: "pour dire … la conclusion"
];

/** Whether a dictated text asks to change the text under the caret rather than add to it. */
export function isEditInstruction(text: string): boolean {
  const normalized = stripLeadingFillers(normalizeInstruction(text));
  if (!normalized) return false;
  return RULES.some((rule) => rule(normalized));
}
