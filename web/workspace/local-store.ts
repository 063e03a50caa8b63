import {
  currentStorageScope,
  getScopedItem,
  removeScopedItem,
  setScopedItem,
  type StorageScope,
} from "../account";
import {
  byUpdatedAtDescending,
  DOCUMENT_TYPE,
  matchesSearch,
  newLocalDocument,
  normalizeLocalDocument,
  parseLocalDocuments,
  statusFor,
  type DocumentFilter,
  type DocumentInput,
  type DocumentPatch,
  type DocumentRecord,
} from "./records";
import { htmlToPlainText, normalizeTitle } from "./text";
import { DOCUMENT_TEXTS } from "./texts";

export const DOCUMENTS_DB_NAME = "vantrel-orvane-docs";
export const DOCUMENTS_STORAGE_KEY = "orvane.documents.v1";
const STORE_NAME = "documents";
const HYDRATE_ROUNDS = 4;

export function scopedDocumentsDbName(scope: StorageScope): string {
  return `${DOCUMENTS_DB_NAME}:${scope}`;
}

const hasIndexedDb = () => typeof indexedDB !== "undefined" && indexedDB !== null;

export function openDocumentsDb(name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    if (!hasIndexedDb()) {
      reject(new Error("IndexedDB indisponible"));
      return;
    }
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE_NAME)) {
        request.result.createObjectStore(STORE_NAME, { keyPath: "id" });
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("IndexedDB : ouverture impossible"));
    request.onblocked = () => reject(new Error("IndexedDB : ouverture bloquée"));
  });
}

async function withStore<T>(
  name: string,
  mode: IDBTransactionMode,
  work: (store: IDBObjectStore) => IDBRequest<T> | void,
): Promise<T | undefined> {
  const db = await openDocumentsDb(name);
  try {
    return await new Promise<T | undefined>((resolve, reject) => {
      const tx = db.transaction(STORE_NAME, mode);
      const request = work(tx.objectStore(STORE_NAME));
      tx.oncomplete = () => resolve(request ? request.result : undefined);
      tx.onerror = () => reject(tx.error ?? new Error("IndexedDB : transaction échouée"));
      tx.onabort = () => reject(tx.error ?? new Error("IndexedDB : transaction annulée"));
    });
  } finally {
    db.close();
  }
}

export async function idbGetAllRaw(name: string): Promise<unknown[]> {
  return (await withStore<unknown[]>(name, "readonly", (store) => store.getAll())) ?? [];
}

export async function idbGetAllDocuments(name: string): Promise<DocumentRecord[]> {
  return (await idbGetAllRaw(name))
    .map(normalizeLocalDocument)
    .filter((doc): doc is DocumentRecord => doc !== null);
}

export async function idbPutDocuments(name: string, records: DocumentRecord[]): Promise<void> {
  await withStore(name, "readwrite", (store) => {
    for (const record of records) store.put(record);
  });
}

export async function idbDeleteDocuments(name: string, ids: string[]): Promise<void> {
  await withStore(name, "readwrite", (store) => {
    for (const id of ids) store.delete(id);
  });
}

/** Always resolves: a database that cannot be deleted now is no reason to stop a purge. */
export function deleteIndexedDb(name: string): Promise<void> {
  return new Promise((resolve) => {
    if (!hasIndexedDb()) return resolve();
    try {
      const request = indexedDB.deleteDatabase(name);
      request.onsuccess = () => resolve();
      request.onerror = () => resolve();
      request.onblocked = () => resolve();
    } catch {
      resolve();
    }
  });
}

/** Merged by id, the later `updatedAt` winning and the first list on equal times. */
function mergeById(first: DocumentRecord[], second: DocumentRecord[]): DocumentRecord[] {
  const merged = new Map(first.map((doc) => [doc.id, doc]));
  for (const doc of second) {
    const held = merged.get(doc.id);
    if (!held || doc.updatedAt > held.updatedAt) merged.set(doc.id, doc);
  }
  return [...merged.values()];
}

const copy = (record: DocumentRecord): DocumentRecord => ({ ...record });

export class LocalDocumentStore {
  memory = new Map<string, DocumentRecord>();
  loadedScope: StorageScope | null = null;
  writeChain: Promise<unknown> = Promise.resolve();
  hydrating: Promise<StorageScope | null> | null = null;

  resetMemory(): void {
    this.memory = new Map();
    this.loadedScope = null;
  }

  /** Loads the current scope's records once; concurrent callers share the running load. */
  hydrate(): Promise<StorageScope | null> {
    if (this.hydrating) return this.hydrating;
    const running = this.load().finally(() => {
      if (this.hydrating === running) this.hydrating = null;
    });
    this.hydrating = running;
    return running;
  }

  private async load(): Promise<StorageScope | null> {
    for (let round = 0; round < HYDRATE_ROUNDS; round += 1) {
      const scope = currentStorageScope();
      if (!scope) {
        this.resetMemory();
        return null;
      }
      if (scope === this.loadedScope) return scope;
      this.resetMemory();
      const records = await this.readScope(scope);
      // The account may have changed during the read: its records must not fill this memory.
      if (currentStorageScope() === scope) {
        this.memory = new Map(records.map((doc) => [doc.id, doc]));
        this.loadedScope = scope;
        return scope;
      }
    }
    return null;
  }

  // A write the database refused is still in the snapshot, and one the snapshot lost (full
  // storage) is in the database: both are read, so neither is lost at the next load.
  private async readScope(scope: StorageScope): Promise<DocumentRecord[]> {
    const snapshot = parseLocalDocuments(getScopedItem(DOCUMENTS_STORAGE_KEY, scope));
    if (!hasIndexedDb()) return snapshot;
    try {
      return mergeById(await idbGetAllDocuments(scopedDocumentsDbName(scope)), snapshot);
    } catch {
      return snapshot;
    }
  }

  /** Rewrites the snapshot; whether it now holds what was written. */
  private writeSnapshot(scope: StorageScope): boolean {
    const json = JSON.stringify([...this.memory.values()]);
    setScopedItem(DOCUMENTS_STORAGE_KEY, scope, json);
    return getScopedItem(DOCUMENTS_STORAGE_KEY, scope) === json;
  }

  private enqueue<T>(write: () => Promise<T>): Promise<T> {
    const result = this.writeChain.then(write, write);
    this.writeChain = result.catch(() => undefined);
    return result;
  }

  async list(filter: DocumentFilter = {}): Promise<DocumentRecord[]> {
    if (!(await this.hydrate())) return [];
    return [...this.memory.values()]
      .filter((doc) => !filter.documentType || doc.documentType === filter.documentType)
      .filter((doc) => matchesSearch(doc, filter.search))
      .sort(byUpdatedAtDescending)
      .map(copy);
  }

  async get(id: string): Promise<DocumentRecord | null> {
    if (!(await this.hydrate())) return null;
    const record = this.memory.get(id);
    return record ? copy(record) : null;
  }

  create(input: DocumentInput): Promise<DocumentRecord> {
    return this.put(newLocalDocument(input));
  }

  /** Fails when neither the snapshot nor the database kept the record; memory is then unchanged. */
  put(record: DocumentRecord): Promise<DocumentRecord> {
    return this.enqueue(async () => {
      const scope = await this.hydrate();
      if (!scope) throw new Error(DOCUMENT_TEXTS.identityUnconfirmed);
      const stored = copy(record);
      const previous = this.memory.get(stored.id);
      this.memory.set(stored.id, stored);
      const inSnapshot = this.writeSnapshot(scope);
      let inDatabase = false;
      if (hasIndexedDb()) {
        try {
          await idbPutDocuments(scopedDocumentsDbName(scope), [stored]);
          inDatabase = true;
        } catch {
          // The snapshot holds it.
        }
      }
      if (!inSnapshot && !inDatabase) {
        if (previous) this.memory.set(stored.id, previous);
        else this.memory.delete(stored.id);
        this.writeSnapshot(scope);
        throw new Error(DOCUMENT_TEXTS.localWriteFailed);
      }
      return copy(stored);
    });
  }

  async update(id: string, patch: DocumentPatch): Promise<DocumentRecord> {
    if (!(await this.hydrate())) throw new Error(DOCUMENT_TEXTS.notFound);
    const current = this.memory.get(id);
    if (!current) throw new Error(DOCUMENT_TEXTS.notFound);
    const htmlContent = patch.htmlContent ?? current.htmlContent;
    const textContent = patch.textContent ?? htmlToPlainText(htmlContent);
    return this.put({
      ...current,
      title: patch.title !== undefined ? normalizeTitle(patch.title) : current.title,
      htmlContent,
      textContent,
      updatedAt: new Date().toISOString(),
      status: patch.status ?? statusFor(htmlContent, textContent),
    });
  }

  delete(id: string): Promise<void> {
    return this.enqueue(async () => {
      const scope = await this.hydrate();
      if (!scope || !this.memory.delete(id)) return;
      this.writeSnapshot(scope);
      if (!hasIndexedDb()) return;
      try {
        await idbDeleteDocuments(scopedDocumentsDbName(scope), [id]);
      } catch {
        // The snapshot no longer holds it.
      }
    });
  }
}

export const localDocumentStore = new LocalDocumentStore();

/** Every local document of a scope, for the account's purge. */
export async function purgeLocalDocuments(scope: StorageScope): Promise<void> {
  removeScopedItem(DOCUMENTS_STORAGE_KEY, scope);
  await deleteIndexedDb(scopedDocumentsDbName(scope));
}

export { DOCUMENT_TYPE };
