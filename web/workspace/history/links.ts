import {
  ApiError,
  AuthStore,
  currentStorageScope,
  getScopedItem,
  removeScopedItem,
  setScopedItem,
  type StorageScope,
} from "../../account";
import { HistoryClient } from "./client";
import { isRecordKind, type RecordKind } from "./records";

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

const SUMMARY_MAX = 140;
type LinkMap = Record<string, DocumentActivityLink>;

function parseJson(raw: string | null): unknown {
  if (raw === null) return null;
  try {
    return JSON.parse(raw);
  } catch {
    return null;
  }
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const textOf = (value: unknown) => (typeof value === "string" ? value : "");

/** A stored link of the right shape, else null: a damaged entry must not break the others. */
function normalizeLink(value: unknown): DocumentActivityLink | null {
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

function writeLinks(scope: StorageScope, links: LinkMap): void {
  setScopedItem(DOCUMENT_LINKS_KEY, scope, JSON.stringify(links));
}

export function readPendingLinks(scope: StorageScope | null): string[] {
  const parsed = parseJson(getScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope));
  if (!Array.isArray(parsed)) return [];
  return [...new Set(parsed.filter((v): v is string => typeof v === "string" && v !== ""))];
}

function writePending(scope: StorageScope, ids: readonly string[]): void {
  const unique = [...new Set(ids)];
  if (unique.length === 0) removeScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope);
  else setScopedItem(DOCUMENT_LINKS_PENDING_KEY, scope, JSON.stringify(unique));
}

function dropPending(scope: StorageScope, ids: readonly string[]): void {
  const gone = new Set(ids);
  writePending(
    scope,
    readPendingLinks(scope).filter((id) => !gone.has(id)),
  );
}

const DEFINITIVE_CODES: Record<number, string> = {
  403: "FORBIDDEN",
  404: "NOT_FOUND",
  409: "CONFLICT",
};

/** A refusal that sending again cannot change; anything else is tried at the next send. */
export function isDefinitiveLinkFailure(error: unknown): boolean {
  if (!(error instanceof ApiError)) return false;
  if (error.status === 400 || error.status === 422) return true;
  const code = DEFINITIVE_CODES[error.status];
  if (!code) return false;
  const body = parseJson(error.message);
  return isObject(body) && body.code === code;
}

/** The shared history client; a record's stored link names its document when the service does not. */
export const historyClient = new HistoryClient(
  (historyId) => documentLinkOf(historyId)?.documentId ?? null,
);
const client = historyClient;

const running = new Map<StorageScope, Promise<void>>();

const signedIn = () => AuthStore.getState().isAuthenticated;

async function sendPending(scope: StorageScope): Promise<void> {
  if (!getScopedItem(DOCUMENT_LINKS_MIGRATED_KEY, scope)) {
    writePending(scope, [...readPendingLinks(scope), ...Object.keys(readDocumentLinks(scope))]);
    setScopedItem(DOCUMENT_LINKS_MIGRATED_KEY, scope, new Date().toISOString());
  }
  if (!signedIn()) return;
  // Pending ids are read again after each send, so that a link made meanwhile goes too; one
  // sent already goes again only when it names another document by now.
  const sent = new Map<string, string>();
  for (;;) {
    const links = readDocumentLinks(scope);
    const id = readPendingLinks(scope).find((p) => sent.get(p) !== links[p]?.documentId);
    if (id === undefined) return;
    const link = links[id];
    if (!link) {
      dropPending(scope, [id]);
      continue;
    }
    sent.set(id, link.documentId);
    let definitive = false;
    try {
      await client.linkHistoryToDocument(id, link.documentId, { onlyIfUnlinked: true });
    } catch (error) {
      if (!isDefinitiveLinkFailure(error)) {
        if (currentStorageScope() !== scope) return;
        continue;
      }
      definitive = true;
    }
    if (currentStorageScope() !== scope) return;
    const now = readDocumentLinks(scope);
    // Relinked elsewhere during the send: that newer link is still to go.
    if (now[id] && now[id].documentId !== link.documentId) continue;
    dropPending(scope, [id]);
    if (definitive && now[id]) {
      delete now[id];
      writeLinks(scope, now);
    }
  }
}

/** Sends the links still to send; one send per scope at a time, never failing. */
export function syncPendingDocumentLinks(): Promise<void> {
  const scope = currentStorageScope();
  if (!scope) return Promise.resolve();
  const current = running.get(scope);
  if (current) return current;
  const run = sendPending(scope)
    .catch(() => undefined)
    .finally(() => running.delete(scope));
  running.set(scope, run);
  return run;
}

/** Stores the link in the current account's map and starts sending it. */
export function linkRecordToDocument(
  historyId: string,
  link: Omit<DocumentActivityLink, "createdAt"> & { createdAt?: string },
): Promise<void> {
  const scope = currentStorageScope();
  if (!historyId || !scope) return Promise.resolve();
  const stored = normalizeLink({ createdAt: new Date().toISOString(), ...link });
  if (!stored) return Promise.resolve();
  const links = readDocumentLinks(scope);
  links[historyId] = stored;
  writeLinks(scope, links);
  writePending(scope, [...readPendingLinks(scope), historyId]);
  return syncPendingDocumentLinks();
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

/** Replaces the document's sent links by what the service lists; true when it could. */
export async function refreshDocumentLinks(documentId: string): Promise<boolean> {
  if (!documentId) return false;
  const scope = currentStorageScope();
  await syncPendingDocumentLinks();
  if (!scope || !signedIn() || currentStorageScope() !== scope) return false;
  let records;
  try {
    records = await client.listDocumentRecordings(documentId);
  } catch {
    return false;
  }
  if (currentStorageScope() !== scope) return false;
  const pending = new Set(readPendingLinks(scope));
  const links = readDocumentLinks(scope);
  const earlier: LinkMap = {};
  for (const [id, link] of Object.entries(links)) {
    if (link.documentId !== documentId) continue;
    earlier[id] = link;
    if (!pending.has(id)) delete links[id];
  }
  for (const record of records) {
    const id = typeof record.id === "string" ? record.id : "";
    if (!id) continue;
    const before = earlier[id] ?? links[id];
    const text = textOf(record.final_text).trim()
      ? textOf(record.final_text)
      : textOf(record.raw_transcript);
    const summary = text.replace(/\s+/g, " ").trim().slice(0, SUMMARY_MAX);
    const link: DocumentActivityLink = {
      documentId,
      documentTitle: before?.documentTitle ?? "",
      kind: isRecordKind(record.mode) ? record.mode : (before?.kind ?? "voice_dictation"),
      summary: summary || (before?.summary ?? ""),
      createdAt: textOf(record.created_at) || (before?.createdAt ?? ""),
    };
    if (before?.activityId) link.activityId = before.activityId;
    links[id] = link;
  }
  writeLinks(scope, links);
  return true;
}

/** Drops a deleted document's links; those the service knew are unlinked there too. */
export async function unlinkDeletedDocument(documentId: string): Promise<void> {
  const scope = currentStorageScope();
  if (!documentId || !scope) return;
  const links = readDocumentLinks(scope);
  const pending = new Set(readPendingLinks(scope));
  const removed = Object.keys(links).filter((id) => links[id]!.documentId === documentId);
  if (removed.length === 0) return;
  for (const id of removed) delete links[id];
  writeLinks(scope, links);
  dropPending(scope, removed);
  if (!signedIn()) return;
  await Promise.all(
    removed
      .filter((id) => !pending.has(id))
      .map((id) => client.linkHistoryToDocument(id, null).catch(() => undefined)),
  );
}

/** At an account purge. */
export function clearDocumentLinks(scope: StorageScope): void {
  for (const key of DOCUMENT_LINK_KEYS) removeScopedItem(key, scope);
}
