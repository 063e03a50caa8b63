export interface AccountBootstrapOptions {
  /** The overlay and the ambient widget: they only mark the account ready. */
  secondaryWindow?: boolean;
}

let started: Promise<void> | null = null;

/**
 * The account start-up of a page, called once by every page. The main window settles a stored
 * session whose access token has expired; the other windows never refresh.
 *
 * The account's code is loaded here on demand: a floating window paints before it needs the
 * account, and only the main window loads the service client.
 *
 * Storage scopes come here when the local data is kept per account: watching the scope, moving
 * older data aside, purging other accounts' data and restoring the current one's.
 */
export function bootstrapAccountStorage(options: AccountBootstrapOptions = {}): Promise<void> {
  started ??= options.secondaryWindow
    ? import("./auth-store").then(({ AuthStore }) => AuthStore.getState().markAuthReady())
    : import("./session").then(({ settleAuthAtStartup }) => settleAuthAtStartup());
  return started;
}
