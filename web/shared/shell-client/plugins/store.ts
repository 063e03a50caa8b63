import { invoke, Resource } from "../core";

export interface StoreOptions {
  /** Values of a store whose file does not exist yet, and what reset() goes back to. */
  defaults?: Record<string, unknown>;
}

/** A key-value store file of the application's data directory, held by resource id. */
export class Store extends Resource {
  /** Opens the store file `path` (a plain file name), reading it once. */
  static async load(path: string, options?: StoreOptions): Promise<Store> {
    return new Store(await invoke<number>("plugin:store|load", { path, options: options ?? null }));
  }

  /** The store of `path` that this page loaded already, or null. */
  static async get(path: string): Promise<Store | null> {
    const rid = await invoke<number | null>("plugin:store|get_store", { path });
    return rid === null ? null : new Store(rid);
  }

  set(key: string, value: unknown): Promise<void> {
    return invoke("plugin:store|set", { rid: this.rid, key, value: value ?? null });
  }

  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await invoke<[T, boolean]>("plugin:store|get", { rid: this.rid, key });
    return exists ? value : undefined;
  }

  has(key: string): Promise<boolean> {
    return invoke("plugin:store|has", { rid: this.rid, key });
  }

  delete(key: string): Promise<boolean> {
    return invoke("plugin:store|delete", { rid: this.rid, key });
  }

  clear(): Promise<void> {
    return invoke("plugin:store|clear", { rid: this.rid });
  }

  reset(): Promise<void> {
    return invoke("plugin:store|reset", { rid: this.rid });
  }

  keys(): Promise<string[]> {
    return invoke("plugin:store|keys", { rid: this.rid });
  }

  values<T>(): Promise<T[]> {
    return invoke("plugin:store|values", { rid: this.rid });
  }

  entries<T>(): Promise<[string, T][]> {
    return invoke("plugin:store|entries", { rid: this.rid });
  }

  length(): Promise<number> {
    return invoke("plugin:store|length", { rid: this.rid });
  }

  /** Reads the file again, dropping changes that were not saved. */
  reload(): Promise<void> {
    return invoke("plugin:store|reload", { rid: this.rid });
  }

  /** Writes the store to its file. */
  save(): Promise<void> {
    return invoke("plugin:store|save", { rid: this.rid });
  }
}

/** A store that loads its file on first use; every operation waits for that load. */
export class LazyStore {
  #store: Promise<Store> | null = null;

  constructor(
    readonly path: string,
    readonly options?: StoreOptions,
  ) {}

  #loaded(): Promise<Store> {
    if (!this.#store) {
      this.#store = Store.load(this.path, this.options);
      // A failed load is tried again by the next operation.
      this.#store.catch(() => {
        this.#store = null;
      });
    }
    return this.#store;
  }

  init(): Promise<void> {
    return this.#loaded().then(() => undefined);
  }
  async get<T>(key: string): Promise<T | undefined> {
    return (await this.#loaded()).get<T>(key);
  }
  async set(key: string, value: unknown): Promise<void> {
    return (await this.#loaded()).set(key, value);
  }
  async has(key: string): Promise<boolean> {
    return (await this.#loaded()).has(key);
  }
  async delete(key: string): Promise<boolean> {
    return (await this.#loaded()).delete(key);
  }
  async keys(): Promise<string[]> {
    return (await this.#loaded()).keys();
  }
  async save(): Promise<void> {
    return (await this.#loaded()).save();
  }
  async reload(): Promise<void> {
    return (await this.#loaded()).reload();
  }
}
