// The local library of each account scope, with one chain for every write.
import {
  AuthStore,
  currentStorageScope,
  UNASSIGNED_ANONYMOUS_SCOPE,
  type StorageScope,
} from "../../account";
import { resolveLibraryBackend, type LibraryBackend } from "./backends";
import {
  cloneLibrary,
  emptyLocalLibrary,
  mergeStashes,
  parseLocalLibrary,
  type LocalLibrarySnapshot,
} from "./snapshot";

/** The anonymous scope kept beside a signed-in one: the device's current anonymous id. */
export function anonymousStorageScope(): StorageScope {
  const anonId = AuthStore.getState().anonId;
  return anonId ? `anon:${anonId}` : UNASSIGNED_ANONYMOUS_SCOPE;
}

const isAnonymous = (scope: StorageScope) => scope.startsWith("anon:");

export interface LibraryScopes {
  current: () => StorageScope | null;
  anonymous: () => StorageScope;
}

export class LocalLibrary {
  private readonly memory = new Map<string, LocalLibrarySnapshot>();
  private kv: LibraryBackend | null = null;
  private kvPromise: Promise<LibraryBackend> | null = null;
  private writeChain: Promise<unknown> = Promise.resolve();

  constructor(
    private readonly resolve: () => Promise<LibraryBackend> = resolveLibraryBackend,
    private readonly scopes: LibraryScopes = {
      current: currentStorageScope,
      anonymous: anonymousStorageScope,
    },
  ) {}

  backend(): Promise<LibraryBackend> {
    if (this.kv) return Promise.resolve(this.kv);
    this.kvPromise ??= this.resolve().then((kv) => (this.kv = kv));
    return this.kvPromise;
  }

  /** A scope keeps only its own half: the stash when anonymous, the cache when signed in. */
  private async readScope(scope: StorageScope): Promise<LocalLibrarySnapshot> {
    const kept = this.memory.get(scope);
    if (kept) return cloneLibrary(kept);
    const stored = parseLocalLibrary(await (await this.backend()).get(scope));
    const snapshot = isAnonymous(scope)
      ? { ...stored, cache: emptyLocalLibrary().cache }
      : {
          ...stored,
          stash: emptyLocalLibrary().stash,
          knownUserIds: [],
          declinedForUserIds: [],
        };
    this.memory.set(scope, snapshot);
    return cloneLibrary(snapshot);
  }

  private async writeScope(scope: StorageScope, snapshot: LocalLibrarySnapshot): Promise<void> {
    // Memory follows only what the backend took, so a refused write is not shown as kept.
    await (await this.backend()).set(scope, JSON.stringify(snapshot));
    this.memory.set(scope, cloneLibrary(snapshot));
  }

  async load(): Promise<LocalLibrarySnapshot> {
    const scope = this.scopes.current();
    if (!scope) return emptyLocalLibrary();
    const own = await this.readScope(scope);
    if (isAnonymous(scope)) return own;
    const anon = await this.readScope(this.scopes.anonymous());
    return {
      ...own,
      stash: anon.stash,
      knownUserIds: anon.knownUserIds,
      declinedForUserIds: anon.declinedForUserIds,
    };
  }

  private chained<T>(work: () => Promise<T>): Promise<T> {
    const run = this.writeChain.then(work, work);
    this.writeChain = run.catch(() => undefined);
    return run;
  }

  update(change: (snapshot: LocalLibrarySnapshot) => LocalLibrarySnapshot) {
    return this.chained(async () => {
      const scope = this.scopes.current();
      const snapshot = await this.load();
      if (!scope) return snapshot;
      const next = change(snapshot);
      if (isAnonymous(scope)) {
        await this.writeScope(scope, next);
      } else {
        const empty = emptyLocalLibrary();
        await this.writeScope(scope, {
          ...next,
          stash: empty.stash,
          knownUserIds: [],
          declinedForUserIds: [],
        });
        const anonScope = this.scopes.anonymous();
        const anon = await this.readScope(anonScope);
        await this.writeScope(anonScope, {
          ...anon,
          stash: next.stash,
          knownUserIds: next.knownUserIds,
          declinedForUserIds: next.declinedForUserIds,
        });
      }
      return cloneLibrary(next);
    });
  }

  replace(snapshot: LocalLibrarySnapshot): Promise<LocalLibrarySnapshot> {
    return this.update(() => snapshot);
  }

  resetMemory(): void {
    this.memory.clear();
  }

  /** An account's purge; what the backend refuses stays, since nothing else reads it. */
  purgeScope(scope: StorageScope): Promise<void> {
    return this.chained(async () => {
      this.memory.delete(scope);
      try {
        await (await this.backend()).remove(scope);
      } catch {
        // ignored: the purge of an account goes on with its other stores
      }
    });
  }

  /** The stash kept before the service gave an anonymous id joins `scope`'s; run once. */
  adoptUnassigned(scope: StorageScope): Promise<void> {
    return this.moveStash(UNASSIGNED_ANONYMOUS_SCOPE, scope);
  }

  /** Another copy's stash (older versions' quarantined library) joins the anonymous scope's. */
  mergeStash(source: LocalLibrarySnapshot): Promise<void> {
    return this.chained(() => this.mergeInto(this.scopes.anonymous(), source));
  }

  private async mergeInto(into: StorageScope, source: LocalLibrarySnapshot): Promise<void> {
    if (!source.stash.templates.length && !source.stash.shortcuts.length) return;
    this.memory.delete(into);
    const target = await this.readScope(into);
    await this.writeScope(into, mergeStashes(target, source));
  }

  private moveStash(from: StorageScope, into: StorageScope): Promise<void> {
    return this.chained(async () => {
      if (from === into) return;
      const kv = await this.backend();
      await this.mergeInto(into, parseLocalLibrary(await kv.get(from)));
      this.memory.delete(from);
      await kv.remove(from);
    });
  }
}

export const localLibrary = new LocalLibrary();
