import type { HistoryEntry } from "./records";

const CACHE_LIFETIME_MS = 60_000;

interface CacheEntry {
  promise: Promise<HistoryEntry>;
  /** Time of success; undefined while in flight. */
  settledAt?: number;
}

const entries = new Map<string, CacheEntry>();
const listeners = new Map<string, Set<() => void>>();

/** One read of a record shared by every view that asks within a minute. */
export function fetchRecordOnce(
  id: string,
  fetch: (id: string) => Promise<HistoryEntry>,
  now: () => number = Date.now,
): Promise<HistoryEntry> {
  const current = entries.get(id);
  if (
    current &&
    (current.settledAt === undefined || now() - current.settledAt < CACHE_LIFETIME_MS)
  ) {
    return current.promise;
  }
  const entry = {} as CacheEntry;
  entry.promise = new Promise<HistoryEntry>((resolve) => resolve(fetch(id))).then(
    (record) => {
      entry.settledAt = now();
      return record;
    },
    (error: unknown) => {
      if (entries.get(id) === entry) entries.delete(id);
      throw error;
    },
  );
  entries.set(id, entry);
  return entry.promise;
}

export function invalidateRecordCache(id: string): void {
  entries.delete(id);
  for (const listener of [...(listeners.get(id) ?? [])]) listener();
}

export function onRecordInvalidated(id: string, listener: () => void): () => void {
  let set = listeners.get(id);
  if (!set) listeners.set(id, (set = new Set()));
  set.add(listener);
  return () => {
    set.delete(listener);
    if (set.size === 0 && listeners.get(id) === set) listeners.delete(id);
  };
}

/** At an account purge: no record of the previous account is served again. */
export function clearRecordCache(): void {
  entries.clear();
}
