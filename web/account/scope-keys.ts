import {
  appendMissingById,
  LIBRARY_KEY,
  mergeLibrarySnapshots,
  type ScopedDocument,
} from "./scope-stores";
import type { StorageScope } from "./storage-scope";

/** The per-account values kept on this computer and how two copies of each merge. */

export const DOCUMENTS_KEY = "orvane.documents.v1";
export const DOCUMENTS_DB = "vantrel-orvane-docs";
export const LINKS_KEY = "orvane.document-activity-links.v1";
export const PENDING_LINKS_KEY = "orvane.document-activity-links.pending.v1";
export const LINKS_MIGRATED_KEY = "orvane.document-activity-links.migrated.v1";
export const WIDGET_PENDING_KEY = "orvane:ambient-widget-deliver-pending";
export const MIGRATED_MARKER = "orvane.storage-scope.migrated.v1";
export const STASH_ATTACHED_MARKER = "orvane.storage-scope.stash-attached.v1";
export const LEGACY_PREFIX = "legacy:";
export const REMOTE_PAIRING_KEY = "orvane.remote-pairing.v1";
export const WORKSPACE_ID_KEY = "orvane-workspace-id";
export const SESSION_KEYS_CLEARED = ["orvane.authReturnTo"] as const;
/** The consultations' recovery records, the main window's and the widget's. */
export const LOCAL_KEYS_CLEARED = [
  "orvane:ambient-recover",
  "orvane:ambient-recover:ambient-widget",
] as const;

/** Merges the first copy with the second; null when the result cannot be built. */
type Merge = (first: string, second: string) => string | null;

const parse = (raw: string): unknown => {
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
};

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const byNewerUpdatedAt: Merge = (first, second) => {
  const a = parse(first);
  const b = parse(second);
  if (!Array.isArray(a) || !Array.isArray(b)) return null;
  return JSON.stringify(mergeDocuments(a as ScopedDocument[], b as ScopedDocument[]));
};

const fieldsSecondWins: Merge = (first, second) => {
  const a = parse(first);
  const b = parse(second);
  if (!isPlainObject(a) || !isPlainObject(b)) return null;
  return JSON.stringify({ ...a, ...b });
};

const unionOfLists: Merge = (first, second) => {
  const a = parse(first);
  const b = parse(second);
  if (!Array.isArray(a) || !Array.isArray(b)) return null;
  const seen = new Set<string>();
  const union: unknown[] = [];
  for (const entry of [...a, ...b]) {
    const key = JSON.stringify(entry);
    if (seen.has(key)) continue;
    seen.add(key);
    union.push(entry);
  }
  return JSON.stringify(union);
};

const secondCopy: Merge = (_first, second) => second;

export interface ScopedKeyEntry {
  key: string;
  merge: Merge;
}

/** Every scoped key the account moves with its data, documents list and library included. */
export const SCOPED_KEYS: readonly ScopedKeyEntry[] = [
  { key: DOCUMENTS_KEY, merge: byNewerUpdatedAt },
  { key: LINKS_KEY, merge: fieldsSecondWins },
  { key: PENDING_LINKS_KEY, merge: unionOfLists },
  { key: LINKS_MIGRATED_KEY, merge: secondCopy },
  { key: WIDGET_PENDING_KEY, merge: secondCopy },
  { key: LIBRARY_KEY, merge: mergeLibrarySnapshots },
];

/** The keys quarantined and restored one by one: the documents and the library have their own way. */
export const QUARANTINED_KEYS = SCOPED_KEYS.filter(
  ({ key }) => key !== DOCUMENTS_KEY && key !== LIBRARY_KEY,
);

/** Two copies of one key; a copy that does not parse leaves the second one. */
export function mergeCopies(entry: ScopedKeyEntry, first: string | null, second: string): string {
  if (first === null) return second;
  return entry.merge(first, second) ?? second;
}

/** By id, the newer `updatedAt` winning and the second list on equal times. */
export function mergeDocuments<T extends ScopedDocument>(first: T[], second: T[]): T[] {
  const merged = new Map(first.map((doc) => [doc.id, doc]));
  for (const doc of second) {
    const held = merged.get(doc.id);
    if (!held || !(doc.updatedAt < held.updatedAt)) merged.set(doc.id, doc);
  }
  return [...merged.values()];
}

/** Documents lists of the anonymous adoption: the new scope's first, no id twice. */
export function appendMissingDocuments(first: string, second: string): string | null {
  const a = parse(first);
  const b = parse(second);
  if (!Array.isArray(a) || !Array.isArray(b)) return null;
  const ids = (list: unknown[]) =>
    list.filter(
      (entry): entry is { id: string } => isPlainObject(entry) && typeof entry.id === "string",
    );
  return JSON.stringify(appendMissingById(ids(a), ids(b)));
}

export const legacyKey = (key: string, scope?: StorageScope): string =>
  scope ? `${LEGACY_PREFIX}${key}:${scope}` : `${LEGACY_PREFIX}${key}`;

export const documentsDbName = (scope: StorageScope): string => `${DOCUMENTS_DB}:${scope}`;

// Raw web storage: a storage that throws reads as empty and writes nothing.

export function readItem(key: string, storage: Storage | null = localStore()): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeItem(key: string, value: string): void {
  try {
    localStore()?.setItem(key, value);
  } catch {
    // Read back by every caller that needs the copy.
  }
}

export function removeItem(key: string, storage: Storage | null = localStore()): void {
  try {
    storage?.removeItem(key);
  } catch {
    // Nothing to remove from a storage that cannot be reached.
  }
}

export function localKeys(): string[] {
  try {
    const storage = localStore();
    if (!storage) return [];
    const keys: string[] = [];
    for (let index = 0; index < storage.length; index += 1) {
      const key = storage.key(index);
      if (key !== null) keys.push(key);
    }
    return keys;
  } catch {
    return [];
  }
}

function localStore(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function sessionStore(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.sessionStorage;
  } catch {
    return null;
  }
}
