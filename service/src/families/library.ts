import { randomUUID } from "node:crypto";
import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family, ServiceContext } from "../context.js";
import type { Db } from "../db.js";
import { HttpError } from "../http/errors.js";
import { bodyObject, oneOf, optionalText, type JsonObject } from "../http/fields.js";
import type { Route } from "../http/router.js";

const TEMPLATES = "/api/v1/private-templates";
const SHORTCUTS = "/api/v1/ai-assistant/text-shortcuts";

export const TEMPLATE_DOCUMENT_TYPES = [
  "medical_observation",
  "letter",
  "certificate",
  "patient_advice",
] as const;

const MAX_NAME = 200;
const MAX_DESCRIPTION = 1_000;
const MAX_AI_INSTRUCTIONS = 5_000;
const MAX_CONTENT = 500_000;
const MAX_ALIASES = 100;

const templateNotFound = () => new HttpError(404, "TEMPLATE_NOT_FOUND", "Modèle introuvable");
const shortcutNotFound = () => new HttpError(404, "SHORTCUT_NOT_FOUND", "Raccourci introuvable");
const invalid = (field: string) => HttpError.of(422, "MISSING_FIELD", field);

export interface TemplateWire {
  id: string;
  name: string;
  description: string | null;
  content: string;
  document_type: string;
  is_default: boolean;
  ai_instructions: string | null;
  created_at: string;
  updated_at: string;
}

export interface TextShortcutWire {
  id: string;
  name: string;
  aliases: string[];
  content: string;
  created_at: string;
  updated_at: string;
}

interface TemplateRow extends Omit<TemplateWire, "is_default"> {
  is_default: number;
}

interface ShortcutRow extends Omit<TextShortcutWire, "aliases"> {
  aliases: string;
}

/** A text of at most `max` characters; `required` also refuses a blank one. */
function boundedText(b: JsonObject, field: string, max: number, required = false) {
  const value = optionalText(b, field);
  if (value === undefined) {
    if (required) throw invalid(field);
    return undefined;
  }
  if (value.length > max || (required && value.trim() === "")) throw invalid(field);
  return value;
}

/** A nullable text: undefined when absent, null when sent as null. */
function nullableText(b: JsonObject, field: string, max: number): string | null | undefined {
  if (b[field] === null) return null;
  return boundedText(b, field, max);
}

function aliasesOf(b: JsonObject): string[] | undefined {
  const value = b.aliases;
  if (value === undefined || value === null) return undefined;
  if (
    !Array.isArray(value) ||
    value.length > MAX_ALIASES ||
    value.some((a) => typeof a !== "string" || a.length > MAX_NAME)
  ) {
    throw invalid("aliases");
  }
  return value as string[];
}

const templateWire = (row: TemplateRow): TemplateWire => ({ ...row, is_default: !!row.is_default });

function shortcutWire(row: ShortcutRow): TextShortcutWire {
  let aliases: unknown;
  try {
    aliases = JSON.parse(row.aliases);
  } catch {
    aliases = [];
  }
  return { ...row, aliases: Array.isArray(aliases) ? (aliases as string[]) : [] };
}

const TEMPLATE_COLUMNS = `id, name, description, content, document_type, is_default,
  ai_instructions, created_at, updated_at`;
const SHORTCUT_COLUMNS = "id, name, aliases, content, created_at, updated_at";

class LibraryStore {
  constructor(private readonly db: Db) {}

  templates(owner: string, type: string | undefined): TemplateRow[] {
    return this.db
      .prepare(
        `SELECT ${TEMPLATE_COLUMNS} FROM private_templates
         WHERE owner = @owner AND (@type IS NULL OR document_type = @type) ORDER BY rowid`,
      )
      .all({ owner, type: type ?? null }) as TemplateRow[];
  }

  template(owner: string, id: string): TemplateRow | undefined {
    return this.db
      .prepare(`SELECT ${TEMPLATE_COLUMNS} FROM private_templates WHERE owner = ? AND id = ?`)
      .get(owner, id) as TemplateRow | undefined;
  }

  saveTemplate(owner: string, row: TemplateRow): void {
    this.db
      .prepare(
        `INSERT INTO private_templates (owner, ${TEMPLATE_COLUMNS})
         VALUES (@owner, @id, @name, @description, @content, @document_type, @is_default,
           @ai_instructions, @created_at, @updated_at)
         ON CONFLICT (owner, id) DO UPDATE SET name = excluded.name,
           description = excluded.description, content = excluded.content,
           ai_instructions = excluded.ai_instructions, updated_at = excluded.updated_at`,
      )
      .run({ owner, ...row });
  }

  /** The owner's template of that id, when there is one; every other becomes not default. */
  setDefault(id: string, isDefault: boolean): TemplateRow | undefined {
    return this.db.transaction(() => {
      const found = this.db.prepare("SELECT owner FROM private_templates WHERE id = ?").get(id) as
        { owner: string } | undefined;
      if (!found) return undefined;
      if (isDefault) {
        this.db
          .prepare("UPDATE private_templates SET is_default = 0 WHERE owner = ?")
          .run(found.owner);
      }
      this.db
        .prepare("UPDATE private_templates SET is_default = ? WHERE owner = ? AND id = ?")
        .run(isDefault ? 1 : 0, found.owner, id);
      return this.template(found.owner, id);
    })();
  }

  shortcuts(owner: string): ShortcutRow[] {
    return this.db
      .prepare(`SELECT ${SHORTCUT_COLUMNS} FROM text_shortcuts WHERE owner = ? ORDER BY rowid`)
      .all(owner) as ShortcutRow[];
  }

  shortcut(owner: string, id: string): ShortcutRow | undefined {
    return this.db
      .prepare(`SELECT ${SHORTCUT_COLUMNS} FROM text_shortcuts WHERE owner = ? AND id = ?`)
      .get(owner, id) as ShortcutRow | undefined;
  }

  saveShortcut(owner: string, row: ShortcutRow): void {
    this.db
      .prepare(
        `INSERT INTO text_shortcuts (owner, ${SHORTCUT_COLUMNS})
         VALUES (@owner, @id, @name, @aliases, @content, @created_at, @updated_at)
         ON CONFLICT (owner, id) DO UPDATE SET name = excluded.name, aliases = excluded.aliases,
           content = excluded.content, updated_at = excluded.updated_at`,
      )
      .run({ owner, ...row });
  }

  delete(table: "private_templates" | "text_shortcuts", owner: string, id: string): boolean {
    return (
      this.db.prepare(`DELETE FROM ${table} WHERE owner = ? AND id = ?`).run(owner, id).changes ===
      1
    );
  }
}

function libraryRoutes({ db, now, controls }: ServiceContext): Route[] {
  const store = new LibraryStore(db);
  const stamp = () => new Date(now()).toISOString();
  const owner = (principal: Parameters<typeof userOf>[0]) => ownerKey(userOf(principal));
  const template = (who: string, id: string | undefined) => {
    const row = store.template(who, id ?? "");
    if (!row) throw templateNotFound();
    return row;
  };
  const shortcut = (who: string, id: string | undefined) => {
    const row = store.shortcut(who, id ?? "");
    if (!row) throw shortcutNotFound();
    return row;
  };

  const routes: Route[] = [
    {
      method: "GET",
      path: TEMPLATES,
      operation: "templates.list",
      auth: "user",
      handle: ({ query, principal }) => {
        const raw = query.get("document_type")?.trim();
        const type = raw
          ? oneOf({ document_type: raw }, "document_type", TEMPLATE_DOCUMENT_TYPES)
          : undefined;
        return { body: { templates: store.templates(owner(principal), type).map(templateWire) } };
      },
    },
    {
      method: "GET",
      path: `${TEMPLATES}/:id`,
      operation: "templates.get",
      auth: "user",
      handle: ({ params, principal }) => ({
        body: templateWire(template(owner(principal), params.id)),
      }),
    },
    {
      method: "POST",
      path: TEMPLATES,
      operation: "templates.create",
      auth: "user",
      handle: ({ body, principal }) => {
        const b = bodyObject(body);
        const at = stamp();
        const row: TemplateRow = {
          id: randomUUID(),
          name: boundedText(b, "name", MAX_NAME, true) as string,
          description: nullableText(b, "description", MAX_DESCRIPTION) ?? null,
          content: boundedText(b, "content", MAX_CONTENT) ?? "",
          document_type:
            b.document_type === undefined || b.document_type === null
              ? TEMPLATE_DOCUMENT_TYPES[0]
              : oneOf(b, "document_type", TEMPLATE_DOCUMENT_TYPES),
          is_default: 0,
          ai_instructions: nullableText(b, "ai_instructions", MAX_AI_INSTRUCTIONS) ?? null,
          created_at: at,
          updated_at: at,
        };
        store.saveTemplate(owner(principal), row);
        return { status: 201, body: templateWire(row) };
      },
    },
    {
      // A partial update; the document type is kept whatever the body says.
      method: "PUT",
      path: `${TEMPLATES}/:id`,
      operation: "templates.update",
      auth: "user",
      handle: ({ params, body, principal }) => {
        const who = owner(principal);
        const b = bodyObject(body);
        const current = template(who, params.id);
        const description = nullableText(b, "description", MAX_DESCRIPTION);
        const aiInstructions = nullableText(b, "ai_instructions", MAX_AI_INSTRUCTIONS);
        const row: TemplateRow = {
          ...current,
          name:
            b.name === undefined
              ? current.name
              : (boundedText(b, "name", MAX_NAME, true) as string),
          description: description === undefined ? current.description : description,
          content: boundedText(b, "content", MAX_CONTENT) ?? current.content,
          ai_instructions: aiInstructions === undefined ? current.ai_instructions : aiInstructions,
          updated_at: stamp(),
        };
        store.saveTemplate(who, row);
        return { body: templateWire(row) };
      },
    },
    {
      method: "DELETE",
      path: `${TEMPLATES}/:id`,
      operation: "templates.delete",
      auth: "user",
      handle: ({ params, principal }) => {
        if (!store.delete("private_templates", owner(principal), params.id ?? "")) {
          throw templateNotFound();
        }
        return {};
      },
    },
    {
      method: "GET",
      path: SHORTCUTS,
      operation: "shortcuts.list",
      auth: "user",
      handle: ({ principal }) => ({
        body: { text_shortcuts: store.shortcuts(owner(principal)).map(shortcutWire) },
      }),
    },
    {
      method: "POST",
      path: SHORTCUTS,
      operation: "shortcuts.create",
      auth: "user",
      handle: ({ body, principal }) => {
        const b = bodyObject(body);
        const at = stamp();
        const row: ShortcutRow = {
          id: randomUUID(),
          name: boundedText(b, "name", MAX_NAME, true) as string,
          aliases: JSON.stringify(aliasesOf(b) ?? []),
          content: boundedText(b, "content", MAX_CONTENT) ?? "",
          created_at: at,
          updated_at: at,
        };
        store.saveShortcut(owner(principal), row);
        return { status: 201, body: shortcutWire(row) };
      },
    },
    {
      method: "PUT",
      path: `${SHORTCUTS}/:id`,
      operation: "shortcuts.update",
      auth: "user",
      handle: ({ params, body, principal }) => {
        const who = owner(principal);
        const b = bodyObject(body);
        const current = shortcut(who, params.id);
        const aliases = aliasesOf(b);
        const row: ShortcutRow = {
          ...current,
          name:
            b.name === undefined
              ? current.name
              : (boundedText(b, "name", MAX_NAME, true) as string),
          aliases: aliases === undefined ? current.aliases : JSON.stringify(aliases),
          content: boundedText(b, "content", MAX_CONTENT) ?? current.content,
          updated_at: stamp(),
        };
        store.saveShortcut(who, row);
        return { body: shortcutWire(row) };
      },
    },
    {
      method: "DELETE",
      path: `${SHORTCUTS}/:id`,
      operation: "shortcuts.delete",
      auth: "user",
      handle: ({ params, principal }) => {
        if (!store.delete("text_shortcuts", owner(principal), params.id ?? "")) {
          throw shortcutNotFound();
        }
        return {};
      },
    },
  ];

  if (controls) {
    // Only the service marks a template as the default: `{is_default}` (true when missing).
    routes.push({
      method: "POST",
      path: "/__test/templates/:id/default",
      operation: "test",
      auth: "none",
      handle: ({ params, body }) => {
        const b = bodyObject(body);
        if (b.is_default !== undefined && typeof b.is_default !== "boolean") {
          throw invalid("is_default");
        }
        const row = store.setDefault(params.id ?? "", b.is_default !== false);
        if (!row) throw templateNotFound();
        return { body: templateWire(row) };
      },
    });
  }
  return routes;
}

/** The signed-in account's private templates and text shortcuts. */
export const libraryFamily: Family = {
  name: "library",
  migrations: [
    {
      id: "library-001",
      sql: `
        CREATE TABLE private_templates (
          owner TEXT NOT NULL,
          id TEXT NOT NULL,
          name TEXT NOT NULL,
          description TEXT,
          content TEXT NOT NULL,
          document_type TEXT NOT NULL,
          is_default INTEGER NOT NULL DEFAULT 0,
          ai_instructions TEXT,
          created_at TEXT NOT NULL,
          updated_at TEXT NOT NULL,
          PRIMARY KEY (owner, id)
        );
        CREATE INDEX private_templates_by_id ON private_templates (id);
        CREATE TABLE text_shortcuts (
          owner TEXT NOT NULL,
          id TEXT NOT NULL,
          name TEXT NOT NULL,
          aliases TEXT NOT NULL,
          content TEXT NOT NULL,
          created_at TEXT NOT NULL,
          updated_at TEXT NOT NULL,
          PRIMARY KEY (owner, id)
        );
      `,
    },
  ],
  routes: libraryRoutes,
};
