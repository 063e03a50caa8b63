// The stored links of each account scope: read, written and queried here, sent by links.ts.
import {
  currentStorageScope,
  getScopedItem,
  removeScopedItem,
  setScopedItem,
  type StorageScope,
} from "../../account";
import { isRecordKind, type RecordKind } from "./kinds";

/** What ties a history record to one of the account's documents. */
export interface DocumentActivityLink {
  documentId: string;
  documentTitle: string;
  activityId?: string;
  kind: RecordKind;
  /** At most 140 characters. */
  summary: string;
  createdAt: string;
}

export const DOCUMENT_LINKS_KEY = "orvane.document-activity-links.v1";
export const DOCUMENT_LINKS_PENDING_KEY = "orvane.document-activity-links.pending.v1";
export const DOCUMENT_LINKS_MIGRATED_KEY = "orvane.document-activity-links.migrated.v1";
export const DOCUMENT_LINK_KEYS = [
  DOCUMENT_LINKS_KEY,
  DOCUMENT_LINKS_PENDING_KEY,
  DOCUMENT_LINKS_MIGRATED_KEY,
] as const;

export const SUMMARY_MAX = 140;
export type LinkMap = Record<string, DocumentActivityLink>;

export function parseJson(raw: string | null): unknown {
  if (raw === null) return null;
  try {
    return JSON.parse(raw);
  } catch {
    return null;
  }
}

export const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
export const textOf = (value: unknown) => (typeof value === "string" ? value : "");

/** A stored link of the right shape, else null: a damaged entry must not break the others. */
export function normalizeLink(value: unknown): DocumentActivityLink | null {
  if (!isObject(value)) return null;
  const documentId = textOf(value.documentId).trim();
  if (!documentId) return null;
  const link: DocumentActivityLink = {
    documentId,
    documentTitle: textOf(value.documentTitle),
    kind: isRecordKind(value.kind) ? value.kind : "voice_dictation",
    summary: textOf(value.summary).slice(0, SUMMARY_MAX),
    createdAt: textOf(value.createdAt),
  };
  if (typeof value.activityId === "string" && value.activityId) {
    link.activityId = value.activityId;
  }
  return link;
}

export function readDocumentLinks(scope: StorageScope | null): LinkMap {
  const parsed = parseJson(getScopedItem(DOCUMENT_LINKS_KEY, scope));
  const links: LinkMap = {};
  if (!isObject(parsed)) return links;
  for (const [id, value] of Object.entries(parsed)) {
    const link = normalizeLink(value);
    if (id && link) links[id] = link;
  }
  return links;
}

export function writeLinks(scope: StorageScope, links: LinkMap): void {
  setScopedItem(DOCUMENT_LINKS_KEY, scope, JSON.stringify(links));
}

export function readPendingLinks(scope: StorageScope | null): string[] {
  const parsed = parseJson(getScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope));
  if (!Array.isArray(parsed)) return [];
  return [...new Set(parsed.filter((v): v is string => typeof v === "string" && v !== ""))];
}

export function writePending(scope: StorageScope, ids: readonly string[]): void {
  const unique = [...new Set(ids)];
  if (unique.length === 0) removeScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope);
  else setScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope, JSON.stringify(unique));
}

export function dropPending(scope: StorageScope, ids: readonly string[]): void {
  const gone = new Set(ids);
  writePending(
    scope,
    readPendingLinks(scope).filter((id) => !gone.has(id)),
  );
}

export function documentLinkOf(historyId: string): DocumentActivityLink | null {
  return readDocumentLinks(currentStorageScope())[historyId] ?? null;
}

export function linksOfDocument(
  documentId: string,
): (DocumentActivityLink & { historyId: string })[] {
  return Object.entries(readDocumentLinks(currentStorageScope()))
    .filter(([, link]) => link.documentId === documentId)
    .map(([historyId, link]) => ({ ...link, historyId }));
}

export function historyIdOfActivity(activityId: string): string | null {
  if (!activityId) return null;
  const found = Object.entries(readDocumentLinks(currentStorageScope())).find(
    ([, link]) => link.activityId === activityId,
  );
  return found ? found[0] : null;
}

/** At an account purge. */
export function clearDocumentLinks(scope: StorageScope): void {
  for (const key of DOCUMENT_LINK_KEYS) removeScopedItem(key, scope);
}
