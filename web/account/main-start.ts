import { AuthStore } from "./auth-store";
import { attachLegacyStash, quarantineLegacyData } from "./legacy-data";
import { purgeStaleScopes, restoreScope, watchStorageScope } from "./scope-data";
import { accountStoragesReady } from "./scope-stores";
import { settleAuthAtStartup } from "./session";
import { currentStorageScope } from "./storage-scope";

/** The main window's account start-up (see `bootstrapAccountStorage`). */
export async function startMainWindow(): Promise<void> {
  await accountStoragesReady();
  watchStorageScope();
  try {
    await quarantineLegacyData();
  } catch {
    console.warn("[orvane] quarantaine legacy");
  }
  await settleAuthAtStartup();
  await purgeStaleScopes(currentStorageScope());
  await restoreScope(currentStorageScope());
  await attachStashWhenPossible();
}

/** Until the stash can be attached (a scope, the older data moved), every record change retries. */
async function attachStashWhenPossible(): Promise<void> {
  const attempt = () =>
    attachLegacyStash().catch(() => {
      console.warn("[orvane] rattachement stash");
      return true;
    });
  if (await attempt()) return;
  let running = false;
  let done = false;
  const stop = AuthStore.subscribe(() => {
    if (running || done) return;
    running = true;
    void attempt().then((attached) => {
      running = false;
      if (!attached) return;
      done = true;
      stop();
    });
  });
}
