import { AuthStore, type AuthState } from "./auth-store";

/**
 * The account that local data belongs to: "u:" and the user id when signed in, "anon:" and the
 * anonymous id, or "anon:unassigned" before the service has given one.
 */
export type StorageScope = `u:${string}` | `anon:${string}`;

export const UNASSIGNED_ANONYMOUS_SCOPE = "anon:unassigned" satisfies StorageScope;

type ScopeInput = Pick<AuthState, "authReady" | "isAuthenticated" | "user" | "anonId">;

/** None while the stored session is not settled, or when signed in without a user id. */
export function storageScopeOf(auth: ScopeInput): StorageScope | null {
  if (!auth.authReady) return null;
  if (auth.isAuthenticated) return auth.user?.id ? `u:${auth.user.id}` : null;
  return auth.anonId ? `anon:${auth.anonId}` : UNASSIGNED_ANONYMOUS_SCOPE;
}

export function currentStorageScope(): StorageScope | null {
  return storageScopeOf(AuthStore.getState());
}

/** The scope of the current anonymous id, signed in or not. */
export function anonymousStorageScope(): StorageScope {
  const { anonId } = AuthStore.getState();
  return anonId ? `anon:${anonId}` : UNASSIGNED_ANONYMOUS_SCOPE;
}

export type StorageScopeListener = (
  next: StorageScope | null,
  previous: StorageScope | null,
) => void;

/**
 * Calls back after each change of the account record that changes the scope; the returned
 * function stops the watching.
 */
export function onStorageScopeChange(listener: StorageScopeListener): () => void {
  return AuthStore.subscribe((state, previous) => {
    const next = storageScopeOf(state);
    const old = storageScopeOf(previous);
    if (next !== old) listener(next, old);
  });
}
