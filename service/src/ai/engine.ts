/** The AI behind the assistant's endpoints. */
export interface RestructureRequest {
  /** The dictated text, or the instruction when a document is given. */
  transcript: string;
  document?: string;
}

export interface LocatedEdit {
  anchor_before: string;
  old_text: string;
  new_text: string;
}

export interface EditsRequest {
  window: string;
  instruction: string;
  caret?: number;
}

export interface AssistantEngine {
  restructure(request: RestructureRequest): Promise<string>;
  edits(request: EditsRequest): Promise<LocatedEdit[]>;
}

/** The engine cannot perform this request (answered 501). */
export class InstructionUnsupported extends Error {
  override name = "InstructionUnsupported";
}

const ANCHOR_CHARS = 30;
const MAX_OCCURRENCES = 100;

type Instruction = { find: string; replaceBy: string };

// Every search below is anchored or runs once over the text: an instruction of any length
// is parsed in time proportional to it.
const SPACE = /\s/u;
const isSpace = (c: string | undefined) => c !== undefined && SPACE.test(c);
const OPENING_QUOTE = /^[«"“']\s*/u;
const CLOSING_QUOTES = new Set(["»", '"', "”", "'"]);

/** The text without the spaces before `end`. */
function trimSpacesBefore(text: string, end: number): string {
  while (end > 0 && isSpace(text[end - 1])) end--;
  return text.slice(0, end);
}

function unquote(text: string): string {
  const inner = text.trim().replace(OPENING_QUOTE, "");
  const closed = CLOSING_QUOTES.has(inner.at(-1) ?? "");
  return (closed ? trimSpacesBefore(inner, inner.length - 1) : inner).trim();
}

/** The text without the run of "." and "!" that ends it. */
function withoutFinalMarks(text: string): string {
  let end = text.length;
  while (end > 0 && (text[end - 1] === "." || text[end - 1] === "!")) end--;
  return text.slice(0, end);
}

/** Where the run of spaces starting at `from` ends. */
function spacesEnd(text: string, from: number): number {
  while (isSpace(text[from])) from++;
  return from;
}

/** "remplace", "supprime" and their forms in -r and -z, then spaces: the verb and the rest. */
const VERB = /^(remplace|supprime)[rz]?\s+/iu;
const PAR = /^par$/iu;

/**
 * "X par Y": X ends at the first run of spaces followed by "par" and a space with something
 * after it; Y is what follows.
 */
function splitAtPar(rest: string): { find: string; replaceBy: string } | null {
  for (let at = 1; at < rest.length; at++) {
    if (!isSpace(rest[at]) || isSpace(rest[at - 1])) continue;
    const word = spacesEnd(rest, at);
    if (PAR.test(rest.slice(word, word + 3)) && isSpace(rest[word + 3]) && word + 4 < rest.length) {
      return { find: rest.slice(0, at), replaceBy: rest.slice(word + 3) };
    }
    at = word;
  }
  return null;
}

/**
 * The two instructions the local service carries out word for word: "remplace X par Y" and
 * "supprime X". Anything else would need a language model.
 */
export function parseInstruction(instruction: string): Instruction | null {
  const text = withoutFinalMarks(instruction.trim());
  const verb = VERB.exec(text);
  if (!verb) return null;
  const rest = text.slice(verb[0].length);
  // By its first letter: case-insensitive matching also admits "ſ" for "s".
  if (!/^r/iu.test(verb[1]!)) {
    const find = unquote(rest);
    return find ? { find, replaceBy: "" } : null;
  }
  const parts = splitAtPar(rest);
  if (!parts) return null;
  const find = unquote(parts.find);
  return find ? { find, replaceBy: unquote(parts.replaceBy) } : null;
}

/**
 * Where `needle` starts in `haystack`, left to right and without overlaps, at most `max`
 * places. In one pass (each position is compared a bounded number of times): a search that
 * backs up, as `indexOf` does on texts such as "aaa…ab…aaa", takes the product of the lengths.
 */
function findAll(haystack: string, needle: string, max: number): number[] {
  const m = needle.length;
  if (m === 0) return [];
  // fallback[i]: the length of the longest proper prefix of needle[0..i] that also ends it
  const fallback = new Int32Array(m);
  for (let i = 1, k = 0; i < m; i++) {
    while (k > 0 && needle.charCodeAt(i) !== needle.charCodeAt(k)) k = fallback[k - 1]!;
    if (needle.charCodeAt(i) === needle.charCodeAt(k)) k++;
    fallback[i] = k;
  }
  const found: number[] = [];
  for (let i = 0, k = 0; i < haystack.length && found.length < max; i++) {
    while (k > 0 && haystack.charCodeAt(i) !== needle.charCodeAt(k)) k = fallback[k - 1]!;
    if (haystack.charCodeAt(i) === needle.charCodeAt(k)) k++;
    if (k === m) {
      found.push(i - m + 1);
      k = 0;
    }
  }
  return found;
}

/** Where the text occurs, exactly, else regardless of case. */
function occurrences(text: string, find: string): number[] {
  for (const [haystack, needle] of [
    [text, find],
    [text.toLocaleLowerCase("fr"), find.toLocaleLowerCase("fr")],
  ] as const) {
    // Lower-casing can change lengths; then only the exact search counts.
    if (haystack.length !== text.length) continue;
    const found = findAll(haystack, needle, MAX_OCCURRENCES);
    if (found.length > 0) return found;
  }
  return [];
}

function locatedEdits(text: string, instruction: Instruction): LocatedEdit[] {
  return occurrences(text, instruction.find).map((at) => ({
    anchor_before: text.slice(Math.max(0, at - ANCHOR_CHARS), at),
    old_text: text.slice(at, at + instruction.find.length),
    new_text: instruction.replaceBy,
  }));
}

function applyEdits(text: string, instruction: Instruction): string {
  let out = "";
  let from = 0;
  for (const at of occurrences(text, instruction.find)) {
    out += text.slice(from, at) + instruction.replaceBy;
    from = at + instruction.find.length;
  }
  return out + text.slice(from);
}

/** The line after which an observation request carries the consultation's transcript. */
export const OBSERVATION_TRANSCRIPT_LINE = "TRANSCRIPTION :";

/** An observation request's transcript (what follows its marker line), else null. */
export function observationTranscript(request: string): string | null {
  const lines = request.split(/\r?\n/u);
  const at = lines.findIndex((line) => line.trim() === OBSERVATION_TRANSCRIPT_LINE);
  return at < 0
    ? null
    : lines
        .slice(at + 1)
        .join("\n")
        .trim();
}

/**
 * The local service has no language model and never writes clinical text: a restructure gives
 * back what was dictated (an observation request, the consultation's transcript), and a
 * rewrite or an edit only carries out a literal instruction.
 */
export const literalAssistantEngine: AssistantEngine = {
  async restructure({ transcript, document }) {
    if (document === undefined) return (observationTranscript(transcript) ?? transcript).trim();
    const instruction = parseInstruction(transcript);
    if (!instruction) throw new InstructionUnsupported();
    return applyEdits(document, instruction);
  },
  async edits({ window, instruction }) {
    const parsed = parseInstruction(instruction);
    return parsed ? locatedEdits(window, parsed) : [];
  },
};
