import { randomUUID } from "node:crypto";
import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family } from "../context.js";
import type { Db } from "../db.js";
import { HttpError } from "../http/errors.js";
import { bodyObject, oneOf, optionalText, pathSegmentId, type JsonObject } from "../http/fields.js";
import { HistoryStore } from "../voice/history.js";

const MAX_ID = 200;
const STATUSES = ["draft", "ready"] as const;
const UNTITLED = "Sans titre";
const EMPTY_HTML = "<p></p>";

/** A document as the client sends and reads it. */
export interface DocumentWire {
  id: string;
  document_type: string;
  title: string;
  text_content: string;
  html_content: string;
  created_at: string;
  updated_at: string;
  status: string;
}

interface DocumentRow extends DocumentWire {
  updated_ms: number;
}

function shortText(b: JsonObject, field: string, max: number): string | undefined {
  const value = optionalText(b, field);
  if (value !== undefined && (value.trim() === "" || value.length > max)) {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value;
}

/** A date-time as sent, once it is known to be one; ordering uses its instant. */
function dateTime(b: JsonObject, field: string): { text: string; ms: number } | undefined {
  const text = optionalText(b, field);
  if (text === undefined) return undefined;
  const ms = Date.parse(text);
  if (text.trim() === "" || Number.isNaN(ms)) throw HttpError.of(422, "MISSING_FIELD", field);
  return { text, ms };
}

function statusFor(b: JsonObject, text: string): string {
  if (b.status !== undefined && b.status !== null) return oneOf(b, "status", STATUSES);
  return text.trim() === "" ? "draft" : "ready";
}

function titleOf(raw: string | undefined): string {
  return raw?.trim() || UNTITLED;
}

/** A blank body is the empty paragraph the client writes for it. */
function htmlOf(raw: string | undefined): string | undefined {
  if (raw === undefined) return undefined;
  return raw.trim() ? raw : EMPTY_HTML;
}

function wireOf(row: DocumentRow): DocumentWire {
  return {
    id: row.id,
    document_type: row.document_type,
    title: row.title,
    text_content: row.text_content,
    html_content: row.html_content,
    created_at: row.created_at,
    updated_at: row.updated_at,
    status: row.status,
  };
}

class DocumentStore {
  constructor(private readonly db: Db) {}

  get(owner: string, id: string): DocumentRow | undefined {
    return this.db
      .prepare(
        `SELECT id, document_type, title, text_content, html_content, created_at, updated_at,
           status, updated_ms FROM documents WHERE owner = ? AND id = ?`,
      )
      .get(owner, id) as DocumentRow | undefined;
  }

  list(owner: string, documentType: string | undefined): DocumentRow[] {
    return this.db
      .prepare(
        `SELECT id, document_type, title, text_content, html_content, created_at, updated_at,
           status, updated_ms FROM documents
         WHERE owner = @owner AND (@type IS NULL OR document_type = @type)
         ORDER BY updated_ms DESC, rowid DESC`,
      )
      .all({ owner, type: documentType ?? null }) as DocumentRow[];
  }

  /** False when the owner already has a document of that id. */
  insert(owner: string, row: DocumentRow): boolean {
    const result = this.db
      .prepare(
        `INSERT INTO documents (owner, id, document_type, title, text_content, html_content,
           created_at, updated_at, status, updated_ms)
         VALUES (@owner, @id, @document_type, @title, @text_content, @html_content,
           @created_at, @updated_at, @status, @updated_ms)
         ON CONFLICT (owner, id) DO NOTHING`,
      )
      .run({ owner, ...row });
    return result.changes === 1;
  }

  replace(owner: string, row: DocumentRow): void {
    this.db
      .prepare(
        `UPDATE documents SET document_type = @document_type, title = @title,
           text_content = @text_content, html_content = @html_content,
           updated_at = @updated_at, status = @status, updated_ms = @updated_ms
         WHERE owner = @owner AND id = @id`,
      )
      .run({ owner, ...row });
  }

  /** Its history records stay, unlinked. */
  delete(owner: string, id: string): boolean {
    return this.db.transaction(() => {
      const gone =
        this.db.prepare("DELETE FROM documents WHERE owner = ? AND id = ?").run(owner, id)
          .changes === 1;
      if (gone) new HistoryStore(this.db).unlinkDocument(owner, id);
      return gone;
    })();
  }
}

export function documentExists(db: Db, owner: string, id: string): boolean {
  return (
    db.prepare("SELECT 1 FROM documents WHERE owner = ? AND id = ?").get(owner, id) !== undefined
  );
}

/** The signed-in account's documents; a push keeps the id, times and status it sends. */
export const documentsFamily: Family = {
  name: "documents",
  migrations: [
    {
      id: "documents-001",
      sql: `
        CREATE TABLE documents (
          owner TEXT NOT NULL,
          id TEXT NOT NULL,
          document_type TEXT NOT NULL,
          title TEXT NOT NULL,
          text_content TEXT NOT NULL,
          html_content TEXT NOT NULL,
          created_at TEXT NOT NULL,
          updated_at TEXT NOT NULL,
          status TEXT NOT NULL,
          updated_ms INTEGER NOT NULL,
          PRIMARY KEY (owner, id)
        );
        CREATE INDEX documents_by_update ON documents (owner, updated_ms);
      `,
    },
  ],
  routes: ({ db, now }) => {
    const store = new DocumentStore(db);
    const found = (owner: string, id: string | undefined): DocumentRow => {
      const row = store.get(owner, id ?? "");
      if (!row) throw HttpError.of(404, "DOCUMENT_NOT_FOUND");
      return row;
    };
    const stamp = (b: JsonObject, field: string) => {
      const given = dateTime(b, field);
      if (given) return given;
      const ms = now();
      return { text: new Date(ms).toISOString(), ms };
    };
    return [
      {
        method: "GET",
        path: "/api/v1/documents",
        operation: "documents.list",
        auth: "user",
        handle: ({ query, principal }) => {
          const owner = ownerKey(userOf(principal));
          const type = query.get("document_type")?.trim() || undefined;
          const search = query.get("search")?.trim().toLowerCase() ?? "";
          const rows = store
            .list(owner, type)
            .filter(
              (r) => !search || `${r.title}\n${r.text_content}`.toLowerCase().includes(search),
            );
          return { body: { documents: rows.map(wireOf) } };
        },
      },
      {
        method: "POST",
        path: "/api/v1/documents",
        operation: "documents.create",
        auth: "user",
        handle: ({ body, principal }) => {
          const owner = ownerKey(userOf(principal));
          const b = bodyObject(body);
          const text = optionalText(b, "text_content") ?? "";
          const created = stamp(b, "created_at");
          const updated = dateTime(b, "updated_at") ?? created;
          const row: DocumentRow = {
            id: pathSegmentId(shortText(b, "id", MAX_ID), "id") ?? randomUUID(),
            document_type: shortText(b, "document_type", MAX_ID) ?? "orvane",
            title: titleOf(optionalText(b, "title")),
            text_content: text,
            html_content: htmlOf(optionalText(b, "html_content")) ?? EMPTY_HTML,
            created_at: created.text,
            updated_at: updated.text,
            status: statusFor(b, text),
            updated_ms: updated.ms,
          };
          if (!store.insert(owner, row)) throw HttpError.of(409, "DOCUMENT_EXISTS");
          return { status: 201, body: wireOf(row) };
        },
      },
      {
        method: "GET",
        path: "/api/v1/documents/:id",
        operation: "documents.get",
        auth: "user",
        handle: ({ params, principal }) => ({
          body: wireOf(found(ownerKey(userOf(principal)), params.id)),
        }),
      },
      {
        method: "PUT",
        path: "/api/v1/documents/:id",
        operation: "documents.update",
        auth: "user",
        handle: ({ params, body, principal }) => {
          const owner = ownerKey(userOf(principal));
          const b = bodyObject(body);
          const current = found(owner, params.id);
          const id = optionalText(b, "id");
          if (id !== undefined && id !== current.id) throw HttpError.of(422, "MISSING_FIELD", "id");
          const text = optionalText(b, "text_content") ?? current.text_content;
          const title = optionalText(b, "title");
          const updated = stamp(b, "updated_at");
          const row: DocumentRow = {
            ...current,
            document_type: shortText(b, "document_type", MAX_ID) ?? current.document_type,
            title: title === undefined ? current.title : titleOf(title),
            text_content: text,
            html_content: htmlOf(optionalText(b, "html_content")) ?? current.html_content,
            updated_at: updated.text,
            status: statusFor(b, text),
            updated_ms: updated.ms,
          };
          store.replace(owner, row);
          return { body: wireOf(row) };
        },
      },
      {
        method: "DELETE",
        path: "/api/v1/documents/:id",
        operation: "documents.delete",
        auth: "user",
        handle: ({ params, principal }) => {
          if (!store.delete(ownerKey(userOf(principal)), params.id ?? "")) {
            throw HttpError.of(404, "DOCUMENT_NOT_FOUND");
          }
          return {};
        },
      },
    ];
  },
};
