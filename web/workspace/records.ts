import {
  EMPTY_DOCUMENT_HTML,
  htmlToPlainText,
  isDocumentEmpty,
  normalizeTitle,
  UNTITLED_TITLE,
} from "./text";

export const DOCUMENT_TYPE = "orvane";

export type DocumentStatus = "draft" | "ready";

export interface DocumentRecord {
  id: string;
  documentType: string;
  title: string;
  textContent: string;
  htmlContent: string;
  createdAt: string;
  updatedAt: string;
  status: DocumentStatus;
}

/** The service's form of a document. */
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

export interface DocumentInput {
  title?: string;
  htmlContent?: string;
  textContent?: string;
}

export interface DocumentPatch extends DocumentInput {
  status?: DocumentStatus;
}

export interface DocumentFilter {
  documentType?: string;
  search?: string;
}

/** The body of a create or an update; a push also carries the local identity and times. */
export type DocumentRequestBody = Pick<
  DocumentWire,
  "document_type" | "title" | "text_content" | "html_content"
> &
  Partial<Pick<DocumentWire, "id" | "created_at" | "updated_at" | "status">>;

const nowIso = () => new Date().toISOString();

export function newDocumentId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return crypto.randomUUID();
  }
  const random = Math.random().toString(36).slice(2, 10).padEnd(8, "0");
  return `doc-${Date.now()}-${random}`;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const text = (value: unknown): string | undefined =>
  typeof value === "string" ? value : undefined;

export function statusFor(html: string, textContent?: string): DocumentStatus {
  return isDocumentEmpty(html, textContent) ? "draft" : "ready";
}

/** A stored record made whole; null for a value that is not a record or has no id. */
export function normalizeLocalDocument(value: unknown): DocumentRecord | null {
  if (!isObject(value)) return null;
  const id = text(value.id);
  if (!id) return null;
  const htmlContent = text(value.htmlContent) ?? EMPTY_DOCUMENT_HTML;
  const storedText = text(value.textContent);
  const createdAt = text(value.createdAt) ?? nowIso();
  return {
    id,
    documentType: DOCUMENT_TYPE,
    title: normalizeTitle(text(value.title)),
    textContent: storedText ? storedText : htmlToPlainText(htmlContent),
    htmlContent,
    createdAt,
    updatedAt: text(value.updatedAt) ?? createdAt,
    status: value.status === "ready" ? "ready" : "draft",
  };
}

/** The stored snapshot: anything unreadable, and any element without an id, is left out. */
export function parseLocalDocuments(json: string | null | undefined): DocumentRecord[] {
  if (!json) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(json);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.map(normalizeLocalDocument).filter((doc): doc is DocumentRecord => doc !== null);
}

/** A service answer as a record; the id stays empty when the answer has none. */
export function documentFromWire(value: unknown): DocumentRecord {
  const wire = isObject(value) ? value : {};
  const html = text(wire.html_content);
  const htmlContent = html?.trim() ? html : EMPTY_DOCUMENT_HTML;
  const createdAt = text(wire.created_at) || nowIso();
  return {
    id: text(wire.id) ?? "",
    documentType: DOCUMENT_TYPE,
    title: normalizeTitle(text(wire.title)),
    textContent: text(wire.text_content) ?? htmlToPlainText(htmlContent),
    htmlContent,
    createdAt,
    updatedAt: text(wire.updated_at) || createdAt,
    status: wire.status === "ready" ? "ready" : "draft",
  };
}

const LIST_FIELDS = ["records", "documents", "items", "data"] as const;

/** A list answer in any of the service's shapes; elements without an id are left out. */
export function documentsFromWireList(value: unknown): DocumentRecord[] {
  let items: unknown = value;
  if (isObject(value)) {
    const field = LIST_FIELDS.find((name) => value[name] !== undefined);
    items = field ? value[field] : undefined;
  }
  if (!Array.isArray(items)) return [];
  return items
    .filter((item) => isObject(item) && typeof item.id === "string" && item.id !== "")
    .map(documentFromWire);
}

export function documentRequestBody(input: DocumentInput): DocumentRequestBody {
  const htmlContent = input.htmlContent?.trim() ? input.htmlContent : EMPTY_DOCUMENT_HTML;
  return {
    document_type: DOCUMENT_TYPE,
    title: normalizeTitle(input.title ?? UNTITLED_TITLE),
    text_content: input.textContent ?? htmlToPlainText(htmlContent),
    html_content: htmlContent,
  };
}

/** What a push sends: the local copy with its own identity, times and status. */
export function pushRequestBody(record: DocumentRecord): DocumentRequestBody {
  return {
    ...documentRequestBody(record),
    ...(record.id ? { id: record.id } : {}),
    ...(record.createdAt ? { created_at: record.createdAt } : {}),
    ...(record.updatedAt ? { updated_at: record.updatedAt } : {}),
    ...(record.status ? { status: record.status } : {}),
  };
}

/** Keeps the records a filter selects (type, and search in title and text). */
export function matchesSearch(record: DocumentRecord, search?: string): boolean {
  const needle = search?.trim().toLowerCase();
  if (!needle) return true;
  return `${record.title}\n${record.textContent}`.toLowerCase().includes(needle);
}

export function byUpdatedAtDescending(a: DocumentRecord, b: DocumentRecord): number {
  if (a.updatedAt === b.updatedAt) return 0;
  return a.updatedAt < b.updatedAt ? 1 : -1;
}

export function newLocalDocument(input: DocumentInput): DocumentRecord {
  const now = nowIso();
  const htmlContent = input.htmlContent?.trim() ? input.htmlContent : EMPTY_DOCUMENT_HTML;
  const textContent = input.textContent ?? htmlToPlainText(htmlContent);
  return {
    id: newDocumentId(),
    documentType: DOCUMENT_TYPE,
    title: normalizeTitle(input.title),
    textContent,
    htmlContent,
    createdAt: now,
    updatedAt: now,
    status: statusFor(htmlContent, textContent),
  };
}
