import {
  databaseExists,
  isUserScope,
  putMissingDocuments,
  readDocumentCopies,
  storeHoldsAll,
} from "./scope-data";
import {
  DOCUMENTS_DB,
  DOCUMENTS_KEY,
  LEGACY_PREFIX,
  legacyKey,
  LINKS_KEY,
  LINKS_MIGRATED_KEY,
  mergeDocuments,
  MIGRATED_MARKER,
  PENDING_LINKS_KEY,
  readItem,
  removeItem,
  STASH_ATTACHED_MARKER,
  WIDGET_PENDING_KEY,
  writeItem,
} from "./scope-keys";
import { accountStorageStores, LIBRARY_KEY, type LibraryStash } from "./scope-stores";
import { currentStorageScope, UNASSIGNED_ANONYMOUS_SCOPE } from "./storage-scope";

/** Data of versions that kept no account scope: moved aside once, never given to anyone. */

const UNSCOPED_KEYS = [
  DOCUMENTS_KEY,
  LINKS_KEY,
  PENDING_LINKS_KEY,
  LINKS_MIGRATED_KEY,
  WIDGET_PENDING_KEY,
  LIBRARY_KEY,
] as const;

const LEGACY_DOCUMENTS_DB = LEGACY_PREFIX + DOCUMENTS_DB;
const SNAPSHOT_KEY = "snapshot";

function markerPresent(key: string): boolean | null {
  try {
    return window.localStorage.getItem(key) !== null;
  } catch {
    return null;
  }
}

export async function quarantineLegacyData(): Promise<{ moved: string[] }> {
  const marked = markerPresent(MIGRATED_MARKER);
  if (marked !== false) return { moved: [] };
  const moved: string[] = [];
  for (const key of UNSCOPED_KEYS) {
    const value = readItem(key);
    if (value === null) continue;
    const held = readItem(legacyKey(key));
    const target =
      held !== null && held !== value ? `${legacyKey(key)}#${Date.now()}` : legacyKey(key);
    writeItem(target, value);
    if (readItem(target) !== value) throw new Error(`quarantaine ${key} non vérifiée`);
    removeItem(key);
    moved.push(key);
  }
  const store = accountStorageStores().documents;
  if (store && (await databaseExists(DOCUMENTS_DB))) {
    const documents = await store.readDatabase(DOCUMENTS_DB);
    if (documents.length > 0) {
      const held = (await databaseExists(LEGACY_DOCUMENTS_DB))
        ? await store.readDatabase(LEGACY_DOCUMENTS_DB)
        : [];
      const merged = mergeDocuments(held, documents);
      await store.writeDatabase(LEGACY_DOCUMENTS_DB, merged);
      const ids = new Set((await store.readDatabase(LEGACY_DOCUMENTS_DB)).map((doc) => doc.id));
      if (!merged.every((doc) => ids.has(doc.id))) throw new Error("quarantaine IDB non vérifiée");
      await store.deleteDatabase(DOCUMENTS_DB);
      moved.push(DOCUMENTS_DB);
    }
  }
  const file = await accountStorageStores().legacyLibraryFile();
  if (file && (await file.has(SNAPSHOT_KEY))) {
    const legacy = LEGACY_PREFIX + SNAPSHOT_KEY;
    if (!(await file.has(legacy))) await file.set(legacy, await file.get(SNAPSHOT_KEY));
    if (!(await file.has(legacy))) throw new Error(`quarantaine ${SNAPSHOT_KEY} non vérifiée`);
    await file.delete(SNAPSHOT_KEY);
    await file.save();
    moved.push(SNAPSHOT_KEY);
  }
  writeItem(MIGRATED_MARKER, new Date().toISOString());
  return { moved };
}

async function quarantinedStash(): Promise<LibraryStash | null> {
  const { library, legacyLibraryFile } = accountStorageStores();
  const raw = readItem(legacyKey(LIBRARY_KEY));
  if (raw !== null) return library.parseSnapshot(raw);
  const file = await legacyLibraryFile();
  const stored = file ? await file.get(LEGACY_PREFIX + SNAPSHOT_KEY) : undefined;
  if (stored === undefined || stored === null) return null;
  return library.parseSnapshot(typeof stored === "string" ? stored : JSON.stringify(stored));
}

/** The older versions' template stash joins the current scope's library once; true when done. */
export async function attachLegacyStash(): Promise<boolean> {
  if (markerPresent(STASH_ATTACHED_MARKER)) return true;
  if (!markerPresent(MIGRATED_MARKER)) return false;
  const scope = currentStorageScope();
  if (!scope || scope === UNASSIGNED_ANONYMOUS_SCOPE) return false;
  const stash = await quarantinedStash();
  if (stash && (stash.templates.length > 0 || stash.shortcuts.length > 0)) {
    await accountStorageStores().library.mergeIntoCurrentStash(stash);
  }
  writeItem(STASH_ATTACHED_MARKER, new Date().toISOString());
  return true;
}

/** Documents of older versions still waiting in quarantine. */
export function readLegacyDrafts() {
  return readDocumentCopies(legacyKey(DOCUMENTS_KEY), LEGACY_DOCUMENTS_DB);
}

/** The list's entries not recovered; null when it is not a list, which then stays as it is. */
function remainingEntries(raw: string | null, recovered: Set<string>): unknown[] | null {
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return null;
    return parsed.filter(
      (entry) =>
        !(
          typeof entry === "object" &&
          entry !== null &&
          recovered.has((entry as { id: string }).id)
        ),
    );
  } catch {
    return null;
  }
}

export const LEGACY_RECOVERY_FAILED = "récupération legacy non vérifiée";

/**
 * Hands the older versions' drafts to the signed-in account: each is stored under its scope,
 * checked, and only then taken out of the quarantine. The number recovered.
 */
export async function recoverLegacyDrafts(): Promise<number> {
  const scope = currentStorageScope();
  if (!isUserScope(scope)) return 0;
  const drafts = await readLegacyDrafts();
  await putMissingDocuments(scope, drafts);
  if (currentStorageScope() !== scope) throw new Error(LEGACY_RECOVERY_FAILED);
  if (!(await storeHoldsAll(drafts))) throw new Error(LEGACY_RECOVERY_FAILED);
  const recovered = new Set(drafts.map((doc) => doc.id));
  const key = legacyKey(DOCUMENTS_KEY);
  const left = remainingEntries(readItem(key), recovered);
  if (left?.length === 0) removeItem(key);
  else if (left) writeItem(key, JSON.stringify(left));
  const store = accountStorageStores().documents;
  if (store && (await databaseExists(LEGACY_DOCUMENTS_DB))) {
    await store.deleteEntries(LEGACY_DOCUMENTS_DB, [...recovered]);
  }
  void accountStorageStores()
    .pushLocalDocuments()
    .catch(() => undefined);
  return recovered.size;
}
