import { randomUUID } from "node:crypto";
import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family } from "../context.js";
import type { Db } from "../db.js";
import { ERROR_TEXTS, HttpError } from "../http/errors.js";
import { bodyObject, optionalText, requireText, type JsonObject } from "../http/fields.js";
import type { ApiRequest } from "../http/router.js";

const BASE = "/api/post-processing";
const MAX_FORM = 200;
const SOURCES = ["auto", "manual"] as const;
const CONFIRMED = "confirmed";
const LEARNING = "learning";

export interface CorrectionWire {
  id: string;
  wrong_form: string;
  correct_form: string;
  occurrences: number;
  status: string;
  created_at: string;
  updated_at: string;
  source?: string;
}

export interface VocabularyWire {
  id: string;
  term: string;
  created_at: string;
  updated_at: string;
}

interface CorrectionRow {
  id: string;
  wrong_form: string;
  correct_form: string;
  occurrences: number;
  status: string;
  source: string | null;
  created_at: number;
  updated_at: number;
}

interface TermRow {
  id: string;
  term: string;
  created_at: number;
  updated_at: number;
}

const iso = (ms: number) => new Date(ms).toISOString();
const notFound = () => new HttpError(404, "NOT_FOUND", ERROR_TEXTS.NOT_FOUND);

function correctionWire(row: CorrectionRow): CorrectionWire {
  return {
    id: row.id,
    wrong_form: row.wrong_form,
    correct_form: row.correct_form,
    occurrences: row.occurrences,
    status: row.status,
    created_at: iso(row.created_at),
    updated_at: iso(row.updated_at),
    ...(row.source ? { source: row.source } : {}),
  };
}

function termWire(row: TermRow): VocabularyWire {
  return {
    id: row.id,
    term: row.term,
    created_at: iso(row.created_at),
    updated_at: iso(row.updated_at),
  };
}

/** A form of one line, trimmed, within the size a dictionary word can have. */
function form(body: JsonObject, field: string): string {
  const value = requireText(body, field).trim();
  if (value.length > MAX_FORM || /[\r\n]/.test(value)) {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value;
}

function confirmedOf(body: JsonObject): boolean {
  const value = body.confirmed;
  if (value === undefined || value === null) return true;
  if (typeof value !== "boolean") throw HttpError.of(422, "MISSING_FIELD", "confirmed");
  return value;
}

function sourceOf(body: JsonObject): string | null {
  const value = optionalText(body, "source");
  if (value === undefined) return null;
  if (!(SOURCES as readonly string[]).includes(value)) {
    throw HttpError.of(422, "MISSING_FIELD", "source");
  }
  return value;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The wrong form as a whole word or group of words, regardless of case. */
function wordPattern(wrong: string): RegExp {
  return new RegExp(`(?<![\\p{L}\\p{N}])${escapeRegExp(wrong)}(?![\\p{L}\\p{N}])`, "giu");
}

const countOf = (text: string, pattern: RegExp) => [...text.matchAll(pattern)].length;

export class DictionaryStore {
  constructor(
    private readonly db: Db,
    private readonly now: () => number,
  ) {}

  corrections(owner: string): CorrectionRow[] {
    return this.db
      .prepare(
        `SELECT id, wrong_form, correct_form, occurrences, status, source, created_at, updated_at
         FROM dictionary_corrections WHERE owner = ? ORDER BY created_at, rowid`,
      )
      .all(owner) as CorrectionRow[];
  }

  /** One entry per wrong form: a second one replaces the first's correct form and keeps its id. */
  saveCorrection(
    owner: string,
    entry: { wrong: string; correct: string; confirmed: boolean; source: string | null },
  ): { row: CorrectionRow; created: boolean } {
    const at = this.now();
    const status = entry.confirmed ? CONFIRMED : LEARNING;
    return this.db.transaction(() => {
      const existing = this.db
        .prepare("SELECT id FROM dictionary_corrections WHERE owner = ? AND wrong_form = ?")
        .get(owner, entry.wrong) as { id: string } | undefined;
      if (existing) {
        this.db
          .prepare(
            `UPDATE dictionary_corrections SET correct_form = ?, status = ?, source = ?,
               updated_at = ? WHERE owner = ? AND id = ?`,
          )
          .run(entry.correct, status, entry.source, at, owner, existing.id);
      } else {
        this.db
          .prepare(
            `INSERT INTO dictionary_corrections (owner, id, wrong_form, correct_form, occurrences,
               status, source, created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?)`,
          )
          .run(owner, randomUUID(), entry.wrong, entry.correct, status, entry.source, at, at);
      }
      const row = this.db
        .prepare(
          `SELECT id, wrong_form, correct_form, occurrences, status, source, created_at,
             updated_at FROM dictionary_corrections WHERE owner = ? AND wrong_form = ?`,
        )
        .get(owner, entry.wrong) as CorrectionRow;
      return { row, created: !existing };
    })();
  }

  deleteCorrection(owner: string, id: string): boolean {
    return (
      this.db
        .prepare("DELETE FROM dictionary_corrections WHERE owner = ? AND id = ?")
        .run(owner, id).changes === 1
    );
  }

  terms(owner: string): TermRow[] {
    return this.db
      .prepare(
        `SELECT id, term, created_at, updated_at FROM dictionary_terms WHERE owner = ?
         ORDER BY created_at, rowid`,
      )
      .all(owner) as TermRow[];
  }

  /** A term the account has already is answered as it is. */
  saveTerm(owner: string, term: string): { row: TermRow; created: boolean } {
    const at = this.now();
    const result = this.db
      .prepare(
        `INSERT INTO dictionary_terms (owner, id, term, created_at, updated_at)
         VALUES (?, ?, ?, ?, ?) ON CONFLICT (owner, term) DO NOTHING`,
      )
      .run(owner, randomUUID(), term, at, at);
    const row = this.db
      .prepare(
        "SELECT id, term, created_at, updated_at FROM dictionary_terms WHERE owner = ? AND term = ?",
      )
      .get(owner, term) as TermRow;
    return { row, created: result.changes === 1 };
  }

  deleteTerm(owner: string, id: string): boolean {
    return (
      this.db.prepare("DELETE FROM dictionary_terms WHERE owner = ? AND id = ?").run(owner, id)
        .changes === 1
    );
  }

  /**
   * The account's corrections on a finished transcript: a learning entry whose wrong form the
   * recognition produced again becomes confirmed, and every confirmed entry replaces its wrong
   * form, as a whole word regardless of case, by its correct form.
   */
  applyTo(owner: string, rawText: string, text: string): string {
    const rows = this.corrections(owner);
    if (rows.length === 0) return text;
    const at = this.now();
    let out = text;
    const seen = this.db.prepare(
      `UPDATE dictionary_corrections SET occurrences = occurrences + ?, status = ?,
         updated_at = ? WHERE owner = ? AND id = ?`,
    );
    this.db.transaction(() => {
      for (const row of rows) {
        const pattern = wordPattern(row.wrong_form);
        const count = Math.max(countOf(rawText, pattern), countOf(out, pattern));
        if (count === 0) continue;
        seen.run(count, CONFIRMED, at, owner, row.id);
        out = out.replace(pattern, () => row.correct_form);
      }
    })();
    return out;
  }
}

/** The account's post-processing dictionary: corrections and vocabulary of dictation. */
export const dictionaryFamily: Family = {
  name: "dictionary",
  migrations: [
    {
      id: "dictionary-001",
      sql: `
        CREATE TABLE dictionary_corrections (
          owner TEXT NOT NULL,
          id TEXT NOT NULL,
          wrong_form TEXT NOT NULL,
          correct_form TEXT NOT NULL,
          occurrences INTEGER NOT NULL,
          status TEXT NOT NULL,
          source TEXT,
          created_at INTEGER NOT NULL,
          updated_at INTEGER NOT NULL,
          PRIMARY KEY (owner, id),
          UNIQUE (owner, wrong_form)
        );
        CREATE TABLE dictionary_terms (
          owner TEXT NOT NULL,
          id TEXT NOT NULL,
          term TEXT NOT NULL,
          created_at INTEGER NOT NULL,
          updated_at INTEGER NOT NULL,
          PRIMARY KEY (owner, id),
          UNIQUE (owner, term)
        );
      `,
    },
  ],
  routes: ({ db, now, transcriber, log }) => {
    const store = new DictionaryStore(db, now);
    transcriber.finishText = (owner, rawText, text) => {
      try {
        return store.applyTo(owner, rawText, text);
      } catch (err) {
        log.error(`dictionary: corrections not applied (${(err as Error).name})`);
        return text;
      }
    };
    const owner = (request: ApiRequest) => ownerKey(userOf(request.principal));
    return [
      {
        method: "GET",
        path: `${BASE}/corrections/voice_dictation`,
        operation: "corrections.list",
        auth: "user",
        handle: (request) => ({
          body: { corrections: store.corrections(owner(request)).map(correctionWire) },
        }),
      },
      {
        method: "POST",
        path: `${BASE}/corrections/voice_dictation`,
        operation: "corrections.create",
        auth: "user",
        handle: (request) => {
          const body = bodyObject(request.body);
          const entry = {
            wrong: form(body, "wrong_form"),
            correct: form(body, "correct_form"),
            confirmed: confirmedOf(body),
            source: sourceOf(body),
          };
          if (entry.wrong === entry.correct)
            throw HttpError.of(422, "MISSING_FIELD", "correct_form");
          const { row, created } = store.saveCorrection(owner(request), entry);
          return { status: created ? 201 : 200, body: correctionWire(row) };
        },
      },
      {
        method: "DELETE",
        path: `${BASE}/corrections/id/:id`,
        operation: "corrections.delete",
        auth: "user",
        handle: (request) => {
          if (!store.deleteCorrection(owner(request), request.params.id ?? "")) throw notFound();
          return {};
        },
      },
      {
        method: "GET",
        path: `${BASE}/vocabulary/voice_dictation`,
        operation: "vocabulary.list",
        auth: "user",
        handle: (request) => ({
          body: { terms: store.terms(owner(request)).map(termWire) },
        }),
      },
      {
        method: "POST",
        path: `${BASE}/vocabulary/voice_dictation`,
        operation: "vocabulary.create",
        auth: "user",
        handle: (request) => {
          const term = form(bodyObject(request.body), "term");
          const { row, created } = store.saveTerm(owner(request), term);
          return { status: created ? 201 : 200, body: termWire(row) };
        },
      },
      {
        method: "DELETE",
        path: `${BASE}/vocabulary/id/:id`,
        operation: "vocabulary.delete",
        auth: "user",
        handle: (request) => {
          if (!store.deleteTerm(owner(request), request.params.id ?? "")) throw notFound();
          return {};
        },
      },
    ];
  },
};
