// The library's entry in the account's table of scoped stores.
import type { AccountLibraryStorage } from "../../account";
import { localLibrary } from "./local-library";
import { emptyLocalLibrary, parseLocalLibrary, type LocalLibrarySnapshot } from "./snapshot";

export const libraryAccountStorage: AccountLibraryStorage = {
  resetMemory: () => localLibrary.resetMemory(),
  // What the backend refuses stays: nothing else reads it.
  purgeScope: (scope) => localLibrary.purgeScope(scope),
  parseSnapshot: (raw) => (raw === null ? null : parseLocalLibrary(raw).stash),
  // The stash handed back is one this entry's parser read.
  mergeIntoCurrentStash: (stash) =>
    localLibrary.mergeStash({
      ...emptyLocalLibrary(),
      stash: stash as LocalLibrarySnapshot["stash"],
    }),
  adoptUnassigned: (scope) => localLibrary.adoptUnassigned(scope),
};
