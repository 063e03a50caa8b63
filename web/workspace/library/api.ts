// The service's templates and text shortcuts of the signed-in account.
import { apiFetch } from "../../account";
import {
  shortcutFromWire,
  templateFromWire,
  type Template,
  type TemplateInput,
  type TemplatePatch,
  type TemplateWire,
  type TextShortcut,
  type TextShortcutInput,
  type TextShortcutPatch,
  type TextShortcutWire,
} from "./records";

const TEMPLATES = "/api/v1/private-templates";
const SHORTCUTS = "/api/v1/ai-assistant/text-shortcuts";

export const UNREADABLE_ANSWER_TEXT = "Réponse du service illisible";

const isRecord = (value: unknown): value is { id: string; name: string } =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as { id?: unknown }).id === "string" &&
  typeof (value as { name?: unknown }).name === "string";

/** A list answer's members; an answer without the list is a failure, not an empty list. */
function listOf<W, T>(body: unknown, field: string, read: (wire: W) => T): T[] {
  const list = (body as Record<string, unknown> | undefined)?.[field];
  if (!Array.isArray(list)) throw new Error(UNREADABLE_ANSWER_TEXT);
  return list.filter(isRecord).map((w) => read(w as W));
}

function one<W, T>(body: unknown, read: (wire: W) => T): T {
  if (!isRecord(body)) throw new Error(UNREADABLE_ANSWER_TEXT);
  return read(body as W);
}

const at = (base: string, id: string) => `${base}/${encodeURIComponent(id)}`;

/** Only the fields given, so that a partial change never clears another. */
function present(fields: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined));
}

export const TemplateApi = {
  async list(documentType?: string, signal?: AbortSignal): Promise<Template[]> {
    const query = documentType ? `?document_type=${encodeURIComponent(documentType)}` : "";
    const body = await apiFetch(`${TEMPLATES}${query}`, { signal });
    return listOf<TemplateWire, Template>(body, "templates", templateFromWire);
  },
  async get(id: string): Promise<Template> {
    return one<TemplateWire, Template>(await apiFetch(at(TEMPLATES, id)), templateFromWire);
  },
  async create(input: TemplateInput): Promise<Template> {
    const body = {
      name: input.name,
      description: input.description ?? null,
      content: input.content,
      document_type: input.documentType,
      ai_instructions: input.aiInstructions ?? null,
    };
    const answer = await apiFetch(TEMPLATES, { method: "POST", body });
    return one<TemplateWire, Template>(answer, templateFromWire);
  },
  async update(id: string, patch: TemplatePatch): Promise<Template> {
    const body = present({
      name: patch.name,
      description: patch.description,
      content: patch.content,
      ai_instructions: patch.aiInstructions,
    });
    const answer = await apiFetch(at(TEMPLATES, id), { method: "PUT", body });
    return one<TemplateWire, Template>(answer, templateFromWire);
  },
  async delete(id: string): Promise<void> {
    await apiFetch(at(TEMPLATES, id), { method: "DELETE" });
  },
};

export const TextShortcutApi = {
  async list(signal?: AbortSignal): Promise<TextShortcut[]> {
    const body = await apiFetch(SHORTCUTS, { signal });
    return listOf<TextShortcutWire, TextShortcut>(body, "text_shortcuts", shortcutFromWire);
  },
  async create(input: TextShortcutInput): Promise<TextShortcut> {
    const body = { name: input.name, aliases: input.aliases ?? [], content: input.content };
    const answer = await apiFetch(SHORTCUTS, { method: "POST", body });
    return one<TextShortcutWire, TextShortcut>(answer, shortcutFromWire);
  },
  async update(id: string, patch: TextShortcutPatch): Promise<TextShortcut> {
    const body = present({ name: patch.name, aliases: patch.aliases, content: patch.content });
    const answer = await apiFetch(at(SHORTCUTS, id), { method: "PUT", body });
    return one<TextShortcutWire, TextShortcut>(answer, shortcutFromWire);
  },
  async delete(id: string): Promise<void> {
    await apiFetch(at(SHORTCUTS, id), { method: "DELETE" });
  },
};

export type TemplateApiLike = typeof TemplateApi;
export type TextShortcutApiLike = typeof TextShortcutApi;
