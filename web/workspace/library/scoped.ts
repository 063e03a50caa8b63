// The library's entry in the account's table of scoped stores: plain functions the account
// start-up calls at its steps.
import type { StorageScope } from "../../account";
import { localLibrary } from "./local-library";

export { parseLocalLibrary as parseLibraryScope } from "./snapshot";

/** At every change of account: the next read comes from the backend of the new scope. */
export function resetLibraryMemory(): void {
  localLibrary.resetMemory();
}

export function onLibraryScopeChange(): void {
  localLibrary.resetMemory();
}

/** A purged account's entry goes; a backend failure is ignored. */
export function purgeLibraryScope(scope: StorageScope): Promise<void> {
  return localLibrary.purgeScope(scope);
}

/** The stash made before the service gave an anonymous id joins the new anonymous scope. */
export function adoptUnassignedLibrary(scope: StorageScope): Promise<void> {
  localLibrary.resetMemory();
  return localLibrary.adoptUnassigned(scope);
}

/** Moves the unscoped entry of older versions aside as "legacy:snapshot". */
export function quarantineLegacyLibrary(): Promise<void> {
  return localLibrary.quarantineLegacy();
}

/** Merges the quarantined stash into the current anonymous scope's, once. */
export function attachLegacyStash(): Promise<void> {
  return localLibrary.attachLegacyStash();
}
