import type { PersistStorage, StorageValue } from "zustand/middleware";

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Web storage for the persisted stores, in the {state, version} form. A record that cannot be
 * read (not JSON, not an object, a `state` that is not an object, storage unavailable) counts
 * as absent: the store keeps its defaults, still finishes hydrating, and its next change
 * writes a sound record over the bad one.
 */
export function persistedStorage<S>(): PersistStorage<S> {
  return {
    getItem(name) {
      try {
        const text = window.localStorage.getItem(name);
        if (text === null) return null;
        const record: unknown = JSON.parse(text);
        if (isPlainObject(record) && (record.state === undefined || isPlainObject(record.state))) {
          return record as unknown as StorageValue<S>;
        }
      } catch {
        // Unreadable like a record of the wrong shape, below.
      }
      console.warn(`[orvane] enregistrement illisible ignoré : ${name}`);
      return null;
    },
    setItem(name, value) {
      try {
        window.localStorage.setItem(name, JSON.stringify(value));
      } catch {
        console.warn(`[orvane] écriture impossible : ${name}`);
      }
    },
    removeItem(name) {
      try {
        window.localStorage.removeItem(name);
      } catch {
        // Nothing to undo when storage is unavailable.
      }
    },
  };
}
