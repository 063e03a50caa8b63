import type { StorageScope } from "./storage-scope";

/** Lists the signed-in scopes that own values on this computer, for the purge of stale ones. */
export const USER_SCOPE_REGISTRY_KEY = "orvane.storage-scope.registry.v1";

export function scopedKey(key: string, scope: StorageScope): string {
  return `${key}:${scope}`;
}

/** Null without a scope, for a missing key, and when storage cannot be read. */
export function getScopedItem(key: string, scope: StorageScope | null): string | null {
  if (!scope) return null;
  try {
    return window.localStorage.getItem(scopedKey(key, scope));
  } catch {
    return null;
  }
}

/** Without a scope nothing is written; a storage failure is ignored like an absent storage. */
export function setScopedItem(key: string, scope: StorageScope | null, value: string): void {
  if (!scope) return;
  try {
    window.localStorage.setItem(scopedKey(key, scope), value);
  } catch {
    return;
  }
  registerUserScope(scope);
}

export function removeScopedItem(key: string, scope: StorageScope | null): void {
  if (!scope) return;
  try {
    window.localStorage.removeItem(scopedKey(key, scope));
  } catch {
    // Nothing to remove when storage is unavailable.
  }
}

/** The registered "u:" scopes; entries that are not texts and an unreadable list are ignored. */
export function registeredUserScopes(): StorageScope[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(window.localStorage.getItem(USER_SCOPE_REGISTRY_KEY) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter(
    (entry): entry is StorageScope => typeof entry === "string" && entry.startsWith("u:"),
  );
}

function writeRegistry(scopes: StorageScope[]): void {
  try {
    window.localStorage.setItem(USER_SCOPE_REGISTRY_KEY, JSON.stringify(scopes));
  } catch {
    // The registry is a hint for purging; a later write adds the scope again.
  }
}

/** Only signed-in scopes are registered: anonymous data is never purged as another account's. */
export function registerUserScope(scope: StorageScope | null): void {
  if (!scope?.startsWith("u:")) return;
  const scopes = registeredUserScopes();
  if (!scopes.includes(scope)) writeRegistry([...scopes, scope]);
}

export function unregisterUserScope(scope: StorageScope | null): void {
  if (!scope) return;
  const scopes = registeredUserScopes();
  if (scopes.includes(scope)) writeRegistry(scopes.filter((entry) => entry !== scope));
}
