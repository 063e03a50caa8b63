import {
  ApiError,
  AuthStore,
  currentStorageScope,
  getScopedItem,
  setScopedItem,
  type StorageScope,
} from "../../account";
import { HistoryClient } from "./client";
import {
  DOCUMENT_LINKS_MIGRATED_KEY,
  dropPending,
  isObject,
  normalizeLink,
  parseJson,
  readDocumentLinks,
  readPendingLinks,
  SUMMARY_MAX,
  textOf,
  writeLinks,
  writePending,
  type DocumentActivityLink,
  type LinkMap,
} from "./link-store";
import { isRecordKind } from "./kinds";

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

/** The shared history client. */
export const historyClient = new HistoryClient();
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
