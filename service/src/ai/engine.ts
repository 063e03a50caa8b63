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

const unquote = (text: string) =>
  text
    .trim()
    .replace(/^[«"“']\s*/u, "")
    .replace(/\s*[»"”']$/u, "")
    .trim();

/**
 * The two instructions the local service carries out word for word: "remplace X par Y" and
 * "supprime X". Anything else would need a language model.
 */
export function parseInstruction(instruction: string): Instruction | null {
  const text = instruction.trim().replace(/[.!]+$/u, "");
  const replace = /^remplace[rz]?\s+(.+?)\s+par\s+(.+)$/isu.exec(text);
  if (replace) {
    const find = unquote(replace[1]!);
    return find ? { find, replaceBy: unquote(replace[2]!) } : null;
  }
  const remove = /^supprime[rz]?\s+(.+)$/isu.exec(text);
  if (remove) {
    const find = unquote(remove[1]!);
    return find ? { find, replaceBy: "" } : null;
  }
  return null;
}

/** Where the text occurs, exactly, else regardless of case. */
function occurrences(text: string, find: string): number[] {
  for (const [haystack, needle] of [
    [text, find],
    [text.toLocaleLowerCase("fr"), find.toLocaleLowerCase("fr")],
  ] as const) {
    // Lower-casing can change lengths; then only the exact search counts.
    if (haystack.length !== text.length) continue;
    const found: number[] = [];
    for (let at = haystack.indexOf(needle); at >= 0 && found.length < MAX_OCCURRENCES;) {
      found.push(at);
      at = haystack.indexOf(needle, at + needle.length);
    }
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
