import type { StorageScope } from "./storage-scope";

/**
 * What the account's storage start-up needs of the stores that sit above it (documents,
 * library, the UI's lists). The account cannot import them, so the main window's start-up
 * hands them in with `configureAccountStorage`; until then the defaults below stand.
 */

/** The part of a document the purge and restore look at; the rest is carried as it is. */
export interface ScopedDocument {
  id: string;
  updatedAt: string;
}

/** The local document store of the current scope and the documents databases by name. */
export interface AccountDocumentStorage {
  /** The documents list snapshot's parser: bad JSON gives no documents. */
  parseList(raw: string | null): ScopedDocument[];
  /** The current scope's local documents. */
  list(): Promise<ScopedDocument[]>;
  /** Stores a document under the current scope; fails when it was not kept. */
  put(document: ScopedDocument): Promise<unknown>;
  resetMemory(): void;
  readDatabase(name: string): Promise<ScopedDocument[]>;
  writeDatabase(name: string, documents: ScopedDocument[]): Promise<void>;
  deleteEntries(name: string, ids: string[]): Promise<void>;
  deleteDatabase(name: string): Promise<void>;
}

/** Templates and shortcuts of the library's stash, by id. */
export interface LibraryStash {
  templates: { id: string }[];
  shortcuts: { id: string }[];
}

export interface AccountLibraryStorage {
  resetMemory(): void;
  /** Everything the library keeps for the scope, after the account's data was quarantined. */
  purgeScope(scope: StorageScope): Promise<void>;
  /** The stash of a library snapshot; null when the text is not one. */
  parseSnapshot(raw: string | null): LibraryStash | null;
  /** Adds the stash's entries whose ids are missing to the current scope's stash. */
  mergeIntoCurrentStash(stash: LibraryStash): Promise<void>;
  /** Moves what the library kept before the service gave an anonymous id into `scope`. */
  adoptUnassigned(scope: StorageScope): Promise<void>;
}

/** The shell's key-value store file of older versions' library (desktop only). */
export interface LegacyLibraryFile {
  get(key: string): Promise<unknown>;
  has(key: string): Promise<boolean>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  save(): Promise<void>;
}

export interface AccountStorageStores {
  /** Null where the documents store is not loaded (the floating windows). */
  documents: AccountDocumentStorage | null;
  library: AccountLibraryStorage;
  /** Empties the UI's lists and caches of the account (documents, activities, records). */
  resetViews(): void;
  pushLocalDocuments(): Promise<unknown>;
  syncPendingDocumentLinks(): Promise<unknown>;
  /** The store file, inside the desktop application only. */
  legacyLibraryFile(): Promise<LegacyLibraryFile | null>;
}

export const LIBRARY_KEY = "orvane.local-library.v1";

type JsonObject = Record<string, unknown>;

const isObject = (value: unknown): value is JsonObject =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const withIds = (value: unknown): { id: string }[] =>
  Array.isArray(value)
    ? value.filter(
        (entry): entry is { id: string } => isObject(entry) && typeof entry.id === "string",
      )
    : [];

function parseObject(raw: string | null): JsonObject | null {
  if (raw === null) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    return isObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

/** The first list's entries, then the second's whose ids are missing. */
export function appendMissingById<T extends { id: string }>(first: T[], second: T[]): T[] {
  const ids = new Set(first.map((entry) => entry.id));
  return [...first, ...second.filter((entry) => !ids.has(entry.id))];
}

/** A snapshot's stash; the library replaces this reading with its own parser. */
export function parseLibraryStash(raw: string | null): LibraryStash | null {
  const snapshot = parseObject(raw);
  if (!snapshot) return null;
  const stash = isObject(snapshot.stash) ? snapshot.stash : {};
  return { templates: withIds(stash.templates), shortcuts: withIds(stash.shortcuts) };
}

/** The first snapshot with the second's stash entries whose ids it lacks; null when unreadable. */
export function mergeLibrarySnapshots(first: string, second: string): string | null {
  const base = parseObject(first);
  const extra = parseLibraryStash(second);
  if (!base || !extra) return null;
  const stash = isObject(base.stash) ? base.stash : {};
  return JSON.stringify({
    ...base,
    stash: {
      ...stash,
      templates: appendMissingById(withIds(stash.templates), extra.templates),
      shortcuts: appendMissingById(withIds(stash.shortcuts), extra.shortcuts),
    },
  });
}

// Until a window registers the library's storage, its data stays where it is: a purge that
// cannot quarantine it must not delete it.
const libraryStub: AccountLibraryStorage = {
  resetMemory: () => undefined,
  purgeScope: () => Promise.resolve(),
  parseSnapshot: parseLibraryStash,
  async mergeIntoCurrentStash(stash) {
    // Loaded on use: the floating windows' first paint carries no account record.
    const [{ currentStorageScope }, { getScopedItem, setScopedItem }] = await Promise.all([
      import("./storage-scope"),
      import("./scoped-storage"),
    ]);
    const scope = currentStorageScope();
    if (!scope) return;
    const held = getScopedItem(LIBRARY_KEY, scope) ?? JSON.stringify({ stash: {} });
    const merged = mergeLibrarySnapshots(held, JSON.stringify({ stash }));
    if (merged === null) throw new Error("bibliothèque locale illisible");
    setScopedItem(LIBRARY_KEY, scope, merged);
  },
  // Web storage entries are adopted with the other scoped keys.
  adoptUnassigned: () => Promise.resolve(),
};

const defaults: AccountStorageStores = {
  documents: null,
  library: libraryStub,
  resetViews: () => undefined,
  pushLocalDocuments: () => Promise.resolve(),
  syncPendingDocumentLinks: () => Promise.resolve(),
  legacyLibraryFile: () => Promise.resolve(null),
};

let stores: AccountStorageStores = defaults;
let loading: Promise<void> = Promise.resolve();

/**
 * Called by the main window before `bootstrapAccountStorage`; a loader keeps the stores' code
 * out of what the page loads before its first paint, and the start-up waits for it.
 */
export function configureAccountStorage(
  given: Partial<AccountStorageStores> | (() => Promise<Partial<AccountStorageStores>>),
): void {
  if (typeof given !== "function") {
    stores = { ...defaults, ...given };
    return;
  }
  loading = given().then(
    (loaded) => {
      stores = { ...defaults, ...loaded };
    },
    () => console.warn("[orvane] stockage du compte indisponible"),
  );
}

/** Resolves once the stores handed in by a loader are in place. */
export function accountStoragesReady(): Promise<void> {
  return loading;
}

export function accountStorageStores(): AccountStorageStores {
  return stores;
}
