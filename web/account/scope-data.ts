import {
  DOCUMENTS_DB,
  DOCUMENTS_KEY,
  documentsDbName,
  LEGACY_PREFIX,
  legacyKey,
  LINKS_KEY,
  LINKS_MIGRATED_KEY,
  localKeys,
  LOCAL_KEYS_CLEARED,
  mergeCopies,
  mergeDocuments,
  appendMissingDocuments,
  PENDING_LINKS_KEY,
  QUARANTINED_KEYS,
  readItem,
  REMOTE_PAIRING_KEY,
  removeItem,
  SESSION_KEYS_CLEARED,
  sessionStore,
  WIDGET_PENDING_KEY,
  WORKSPACE_ID_KEY,
  writeItem,
} from "./scope-keys";
import {
  accountStorageStores,
  LIBRARY_KEY,
  mergeLibrarySnapshots,
  type ScopedDocument,
} from "./scope-stores";
import {
  getScopedItem,
  registeredUserScopes,
  removeScopedItem,
  scopedKey,
  setScopedItem,
  unregisterUserScope,
} from "./scoped-storage";
import {
  currentStorageScope,
  onStorageScopeChange,
  UNASSIGNED_ANONYMOUS_SCOPE,
  type StorageScope,
} from "./storage-scope";

export const isUserScope = (scope: StorageScope | null): scope is `u:${string}` =>
  scope?.startsWith("u:") ?? false;

export const isAnonymousScope = (scope: StorageScope | null): scope is `anon:${string}` =>
  scope?.startsWith("anon:") ?? false;

let chain: Promise<unknown> = Promise.resolve();

/** Purges and restores run one after another; a failed one does not stop the next. */
export function serializeStorageTask<T>(task: () => Promise<T>): Promise<T> {
  const run = chain.then(task);
  chain = run.catch(() => undefined);
  return run;
}

function hasIndexedDb(): boolean {
  return typeof indexedDB !== "undefined" && indexedDB !== null;
}

/** A browser that cannot list its databases may still hold it: then it is assumed to exist. */
export async function databaseExists(name: string): Promise<boolean> {
  if (!hasIndexedDb()) return false;
  if (typeof indexedDB.databases !== "function") return true;
  try {
    return (await indexedDB.databases()).some((db) => db.name === name);
  } catch {
    return true;
  }
}

/** Database names the browser lists; null when it cannot list them. */
async function listedDatabases(): Promise<string[] | null> {
  if (!hasIndexedDb() || typeof indexedDB.databases !== "function") return null;
  try {
    return (await indexedDB.databases()).flatMap((db) => (db.name ? [db.name] : []));
  } catch {
    return null;
  }
}

async function readDatabaseIfAny(name: string): Promise<ScopedDocument[]> {
  const documents = accountStorageStores().documents;
  if (!documents || !(await databaseExists(name))) return [];
  return documents.readDatabase(name);
}

/** A list key and a database merged by id, the newer winning and the database on equal times. */
export async function readDocumentCopies(key: string, database: string): Promise<ScopedDocument[]> {
  const parse = accountStorageStores().documents?.parseList ?? parseDocumentList;
  return mergeDocuments(parse(readItem(key)), await readDatabaseIfAny(database));
}

function parseDocumentList(raw: string | null): ScopedDocument[] {
  if (raw === null) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (entry): entry is ScopedDocument =>
        typeof entry === "object" &&
        entry !== null &&
        typeof (entry as ScopedDocument).id === "string" &&
        typeof (entry as ScopedDocument).updatedAt === "string",
    );
  } catch {
    return [];
  }
}

/** Writes documents to a list key and a database; fails unless every id reads back from one. */
async function copyDocuments(
  documents: ScopedDocument[],
  key: string,
  database: string,
  failure: string,
): Promise<void> {
  writeItem(key, JSON.stringify(documents));
  const store = accountStorageStores().documents;
  if (store && hasIndexedDb()) {
    try {
      await store.writeDatabase(database, documents);
    } catch {
      // The list key may hold them; the check below decides.
    }
  }
  const held = new Set((await readDocumentCopies(key, database).catch(() => [])).map((d) => d.id));
  if (!documents.every((doc) => held.has(doc.id))) throw new Error(failure);
}

async function deleteDatabase(name: string): Promise<void> {
  const store = accountStorageStores().documents;
  if (store && hasIndexedDb()) await store.deleteDatabase(name);
}

export function resetAccountMemory(): void {
  const stores = accountStorageStores();
  stores.documents?.resetMemory();
  stores.library.resetMemory();
  stores.resetViews();
  for (const key of SESSION_KEYS_CLEARED) removeItem(key, sessionStore());
  for (const key of LOCAL_KEYS_CLEARED) removeItem(key);
}

/** Copies the account's data to "legacy:" keys, each read back; the number of documents moved. */
export async function quarantineScope(scope: StorageScope): Promise<number> {
  const documents = await readDocumentCopies(
    scopedKey(DOCUMENTS_KEY, scope),
    documentsDbName(scope),
  );
  if (documents.length > 0) {
    const key = legacyKey(DOCUMENTS_KEY, scope);
    const database = LEGACY_PREFIX + documentsDbName(scope);
    const held = await readDocumentCopies(key, database);
    await copyDocuments(
      mergeDocuments(held, documents),
      key,
      database,
      "quarantaine du compte non vérifiée",
    );
  }
  for (const entry of QUARANTINED_KEYS) {
    const value = getScopedItem(entry.key, scope);
    if (value === null) continue;
    const target = legacyKey(entry.key, scope);
    const merged = mergeCopies(entry, readItem(target), value);
    writeItem(target, merged);
    if (readItem(target) !== merged) throw new Error(`quarantaine ${entry.key} non vérifiée`);
  }
  return documents.length;
}

export interface PurgeOptions {
  memoryAlreadyCleared?: boolean;
}

export async function purgeScope(scope: StorageScope, options: PurgeOptions = {}): Promise<void> {
  if (!options.memoryAlreadyCleared) resetAccountMemory();
  if (!isUserScope(scope)) return;
  try {
    await quarantineScope(scope);
  } catch {
    console.warn("[orvane] quarantaine du compte impossible, données conservées");
    return;
  }
  removeItem(REMOTE_PAIRING_KEY);
  for (const key of [LINKS_KEY, PENDING_LINKS_KEY, LINKS_MIGRATED_KEY, WIDGET_PENDING_KEY]) {
    removeScopedItem(key, scope);
  }
  await Promise.allSettled([
    (async () => {
      removeScopedItem(DOCUMENTS_KEY, scope);
      await deleteDatabase(documentsDbName(scope));
    })(),
    accountStorageStores().library.purgeScope(scope),
  ]);
  unregisterUserScope(scope);
}

const USER_SCOPE_SUFFIX = /:(u:[^:]+)$/;

/** Every other account's data found on this computer, purged one scope after another. */
export async function purgeStaleScopes(current: StorageScope | null): Promise<void> {
  // Without a settled scope the current account is unknown: nothing is taken for another's.
  if (!current) return;
  const found = new Set<StorageScope>(registeredUserScopes());
  for (const key of localKeys()) {
    if (key.startsWith(LEGACY_PREFIX)) continue;
    const match = USER_SCOPE_SUFFIX.exec(key);
    if (match) found.add(match[1] as StorageScope);
  }
  for (const name of (await listedDatabases()) ?? []) {
    const match = name.startsWith(`${DOCUMENTS_DB}:`) ? USER_SCOPE_SUFFIX.exec(name) : null;
    if (match && name === documentsDbName(match[1] as StorageScope)) {
      found.add(match[1] as StorageScope);
    }
  }
  found.delete(current);
  await Promise.all([...found].map((scope) => serializeStorageTask(() => purgeScope(scope))));
}

/**
 * Puts each document into the scope's store unless it holds a newer or equal copy; stops when
 * the scope is no longer the current one, since the store writes under the current scope.
 */
export async function putMissingDocuments(
  scope: StorageScope,
  documents: ScopedDocument[],
): Promise<void> {
  const store = accountStorageStores().documents;
  if (!store || documents.length === 0) return;
  const held = new Map((await store.list()).map((doc) => [doc.id, doc]));
  for (const doc of documents) {
    if (currentStorageScope() !== scope) return;
    const mine = held.get(doc.id);
    if (!mine || mine.updatedAt < doc.updatedAt) await store.put(doc);
  }
}

export async function storeHoldsAll(documents: ScopedDocument[]): Promise<boolean> {
  const store = accountStorageStores().documents;
  if (!store) return documents.length === 0;
  const ids = new Set((await store.list()).map((doc) => doc.id));
  return documents.every((doc) => ids.has(doc.id));
}

/** A returning account's quarantined data back under its scope, each copy read back first. */
export async function restoreQuarantinedScope(scope: StorageScope): Promise<void> {
  if (currentStorageScope() !== scope) return;
  const key = legacyKey(DOCUMENTS_KEY, scope);
  const database = LEGACY_PREFIX + documentsDbName(scope);
  const quarantined = await readDocumentCopies(key, database);
  await putMissingDocuments(scope, quarantined);
  if (currentStorageScope() !== scope) return;
  if (!(await storeHoldsAll(quarantined))) throw new Error("restauration du compte non vérifiée");
  for (const entry of QUARANTINED_KEYS) {
    const held = readItem(legacyKey(entry.key, scope));
    if (held === null) continue;
    const current = getScopedItem(entry.key, scope);
    const merged = current === null ? held : mergeCopies(entry, held, current);
    setScopedItem(entry.key, scope, merged);
    if (getScopedItem(entry.key, scope) !== merged) {
      throw new Error(`restauration ${entry.key} non vérifiée`);
    }
    removeItem(legacyKey(entry.key, scope));
  }
  removeItem(key);
  await deleteDatabase(database);
}

export function restoreScope(scope: StorageScope | null): Promise<void> {
  if (!isUserScope(scope)) return Promise.resolve();
  return serializeStorageTask(async () => {
    try {
      await restoreQuarantinedScope(scope);
      const stores = accountStorageStores();
      await stores.pushLocalDocuments();
      await stores.syncPendingDocumentLinks();
    } catch {
      console.warn("[orvane] restauration du compte");
    }
  });
}

const UNASSIGNED_SUFFIX = `:${UNASSIGNED_ANONYMOUS_SCOPE}`;

/** Data written before the service gave an anonymous id moves to that id's scope. */
export async function adoptAnonymousData(scope: StorageScope): Promise<void> {
  try {
    for (const key of localKeys()) {
      if (!key.endsWith(UNASSIGNED_SUFFIX)) continue;
      const value = readItem(key);
      if (value === null) continue;
      const base = key.slice(0, -UNASSIGNED_SUFFIX.length);
      const target = scopedKey(base, scope);
      const held = readItem(target);
      if (held === null) writeItem(target, value);
      else if (base === DOCUMENTS_KEY) {
        writeItem(target, appendMissingDocuments(held, value) ?? held);
      } else if (base === LIBRARY_KEY) {
        const merged = mergeLibrarySnapshots(held, value);
        if (merged === null) continue;
        writeItem(target, merged);
        if (readItem(target) !== merged) continue;
      }
      if (readItem(target) !== null) removeItem(key);
    }
  } catch {
    console.warn("[orvane] adoption anon (localStorage)");
  }
  const stores = accountStorageStores();
  stores.documents?.resetMemory();
  stores.library.resetMemory();
  try {
    await stores.library.adoptUnassigned(scope);
  } catch {
    console.warn("[orvane] adoption anon (bibliothèque)");
  }
  const source = documentsDbName(UNASSIGNED_ANONYMOUS_SCOPE);
  try {
    const documents = stores.documents;
    if (documents && (await databaseExists(source))) {
      const moving = await documents.readDatabase(source);
      const target = documentsDbName(scope);
      const held = (await databaseExists(target)) ? await documents.readDatabase(target) : [];
      await documents.writeDatabase(target, mergeDocuments(held, moving));
      const ids = new Set((await documents.readDatabase(target)).map((doc) => doc.id));
      if (!moving.every((doc) => ids.has(doc.id))) throw new Error("adoption non vérifiée");
      await documents.deleteDatabase(source);
    }
  } catch {
    console.warn("[orvane] adoption anon (IDB)");
  }
  stores.documents?.resetMemory();
}

/** Unsynchronised local data of a scope: its documents and its pending deliveries and links. */
export async function countScopeDrafts(scope: StorageScope): Promise<number> {
  const documents = await readDocumentCopies(
    scopedKey(DOCUMENTS_KEY, scope),
    documentsDbName(scope),
  );
  return (
    documents.length +
    (getScopedItem(WIDGET_PENDING_KEY, scope) !== null ? 1 : 0) +
    (getScopedItem(PENDING_LINKS_KEY, scope) !== null ? 1 : 0)
  );
}

let watching: (() => void) | null = null;

/**
 * Follows the account's scope for the page: anonymous data adopted; in the main window a left
 * account's data purged and a returning one's restored. The first call decides the window.
 */
export function watchStorageScope(options: { secondaryWindow?: boolean } = {}): () => void {
  watching ??= onStorageScopeChange((next, previous) => {
    if (previous === UNASSIGNED_ANONYMOUS_SCOPE && isAnonymousScope(next)) {
      void adoptAnonymousData(next);
      return;
    }
    if (options.secondaryWindow) return;
    if (isUserScope(previous) && next !== previous) {
      removeItem(WORKSPACE_ID_KEY);
      resetAccountMemory();
      void serializeStorageTask(() => purgeScope(previous, { memoryAlreadyCleared: true }));
    }
    // Also from no scope: a session may get its user id only during the run.
    if (isUserScope(next)) void restoreScope(next);
  });
  return watching;
}
