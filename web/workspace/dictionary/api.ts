import { apiFetch } from "../../account";

export interface CorrectionEntry {
  id: string;
  wrongForm: string;
  correctForm: string;
  occurrences: number;
  /** "confirmed", or anything else while the service is still learning it. */
  status: string;
  createdAt: string;
  updatedAt: string;
  source?: "auto" | "manual";
}

export interface VocabularyTerm {
  id: string;
  term: string;
  createdAt: string;
  updatedAt: string;
}

export interface CorrectionInput {
  wrongForm: string;
  correctForm: string;
  confirmed?: boolean;
  source?: "auto" | "manual";
}

export interface VocabularyInput {
  term: string;
}

export const INVALID_DICTIONARY_ANSWER = "Réponse du dictionnaire invalide";

const CORRECTIONS = "/api/post-processing/corrections";
const VOCABULARY = "/api/post-processing/vocabulary";

type Wire = Record<string, unknown>;

const isWire = (value: unknown): value is Wire =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown) => (typeof value === "string" ? value : "");
const hasId = (value: unknown): value is Wire =>
  isWire(value) && typeof value.id === "string" && value.id !== "";

function listOf<T>(answer: unknown, field: string, read: (wire: Wire) => T): T[] {
  const items = isWire(answer) ? answer[field] : undefined;
  return Array.isArray(items) ? items.filter(hasId).map(read) : [];
}

function created<T>(answer: unknown, read: (wire: Wire) => T): T {
  if (!hasId(answer)) throw new Error(INVALID_DICTIONARY_ANSWER);
  return read(answer);
}

export function correctionFromWire(wire: Wire): CorrectionEntry {
  const source = wire.source === "auto" || wire.source === "manual" ? wire.source : undefined;
  return {
    id: text(wire.id),
    wrongForm: text(wire.wrong_form),
    correctForm: text(wire.correct_form),
    occurrences:
      typeof wire.occurrences === "number" && Number.isFinite(wire.occurrences)
        ? wire.occurrences
        : 0,
    status: text(wire.status),
    createdAt: text(wire.created_at),
    updatedAt: text(wire.updated_at),
    ...(source ? { source } : {}),
  };
}

export function termFromWire(wire: Wire): VocabularyTerm {
  return {
    id: text(wire.id),
    term: text(wire.term),
    createdAt: text(wire.created_at),
    updatedAt: text(wire.updated_at),
  };
}

const byId = (base: string, id: string) => `${base}/id/${encodeURIComponent(id)}`;

/** The account's corrections on the service's post-processing API. */
export class CorrectionApi {
  async list(signal?: AbortSignal): Promise<CorrectionEntry[]> {
    const answer = await apiFetch(`${CORRECTIONS}/voice_dictation`, { signal });
    return listOf(answer, "corrections", correctionFromWire);
  }

  async create(input: CorrectionInput): Promise<CorrectionEntry> {
    const body: Record<string, unknown> = {
      wrong_form: input.wrongForm,
      correct_form: input.correctForm,
      confirmed: input.confirmed ?? true,
    };
    if (input.source !== undefined) body.source = input.source;
    const answer = await apiFetch(`${CORRECTIONS}/voice_dictation`, { method: "POST", body });
    return created(answer, correctionFromWire);
  }

  async delete(id: string): Promise<void> {
    await apiFetch(byId(CORRECTIONS, id), { method: "DELETE" });
  }
}

/** The account's vocabulary terms. */
export class VocabularyApi {
  async list(signal?: AbortSignal): Promise<VocabularyTerm[]> {
    const answer = await apiFetch(`${VOCABULARY}/voice_dictation`, { signal });
    return listOf(answer, "terms", termFromWire);
  }

  async create(input: VocabularyInput): Promise<VocabularyTerm> {
    const answer = await apiFetch(`${VOCABULARY}/voice_dictation`, {
      method: "POST",
      body: { term: input.term },
    });
    return created(answer, termFromWire);
  }

  async delete(id: string): Promise<void> {
    await apiFetch(byId(VOCABULARY, id), { method: "DELETE" });
  }
}

export const correctionApi = new CorrectionApi();
export const vocabularyApi = new VocabularyApi();
