// Where the local library is kept: the shell's store file, else web storage.
import { getScopedItem, removeScopedItem, setScopedItem, type StorageScope } from "../../account";
import { isDesktopShell } from "../../shared/platform";

export const LOCAL_LIBRARY_STORE_FILE = "orvane-local-library.json";
export const LIBRARY_SNAPSHOT_PREFIX = "snapshot";
export const LOCAL_LIBRARY_STORAGE_KEY = "orvane.local-library.v1";

/** A scope's entry, or the unscoped entry of older versions and its quarantined copy. */
export type LibrarySlot = StorageScope | typeof UNSCOPED_SLOT | typeof LEGACY_SLOT;
export const UNSCOPED_SLOT = "unscoped";
export const LEGACY_SLOT = "legacy";

export interface LibraryBackend {
  get(slot: LibrarySlot): Promise<string | null>;
  set(slot: LibrarySlot, json: string): Promise<void>;
  remove(slot: LibrarySlot): Promise<void>;
}

function slotKey(prefix: string, slot: LibrarySlot): string {
  if (slot === UNSCOPED_SLOT) return prefix;
  if (slot === LEGACY_SLOT) return `legacy:${prefix}`;
  return `${prefix}:${slot}`;
}

/** The subset of the shell's store that the library uses. */
export interface LibraryStoreFile {
  get<T>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
  save(): Promise<void>;
}

/** Entries hold the snapshot as an object; one written as a string by hand is read as it is. */
export function storeFileLibraryBackend(store: LibraryStoreFile): LibraryBackend {
  return {
    async get(slot) {
      const value = await store.get<unknown>(slotKey(LIBRARY_SNAPSHOT_PREFIX, slot));
      if (value === undefined || value === null) return null;
      return typeof value === "string" ? value : JSON.stringify(value);
    },
    async set(slot, json) {
      await store.set(slotKey(LIBRARY_SNAPSHOT_PREFIX, slot), JSON.parse(json));
      await store.save();
    },
    async remove(slot) {
      await store.delete(slotKey(LIBRARY_SNAPSHOT_PREFIX, slot));
      await store.save();
    },
  };
}

function plainStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export const localStorageLibraryBackend: LibraryBackend = {
  async get(slot) {
    if (slot === UNSCOPED_SLOT || slot === LEGACY_SLOT) {
      try {
        return plainStorage()?.getItem(slotKey(LOCAL_LIBRARY_STORAGE_KEY, slot)) ?? null;
      } catch {
        return null;
      }
    }
    return getScopedItem(LOCAL_LIBRARY_STORAGE_KEY, slot);
  },
  async set(slot, json) {
    if (slot === UNSCOPED_SLOT || slot === LEGACY_SLOT) {
      plainStorage()?.setItem(slotKey(LOCAL_LIBRARY_STORAGE_KEY, slot), json);
      return;
    }
    setScopedItem(LOCAL_LIBRARY_STORAGE_KEY, slot, json);
    // A write that storage refused is not silently taken for a saved one.
    if (getScopedItem(LOCAL_LIBRARY_STORAGE_KEY, slot) !== json) {
      throw new Error("Écriture locale impossible");
    }
  },
  async remove(slot) {
    if (slot === UNSCOPED_SLOT || slot === LEGACY_SLOT) {
      plainStorage()?.removeItem(slotKey(LOCAL_LIBRARY_STORAGE_KEY, slot));
      return;
    }
    removeScopedItem(LOCAL_LIBRARY_STORAGE_KEY, slot);
  },
};

/** The store file inside the desktop shell, unless it cannot be opened; web storage elsewhere. */
export async function resolveLibraryBackend(): Promise<LibraryBackend> {
  if (!isDesktopShell()) return localStorageLibraryBackend;
  try {
    const { Store } = await import("../../shared/shell-client");
    return storeFileLibraryBackend(await Store.load(LOCAL_LIBRARY_STORE_FILE));
  } catch {
    console.warn("[orvane] local library: store file unavailable, using web storage");
    return localStorageLibraryBackend;
  }
}
