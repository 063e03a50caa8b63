export interface AccountBootstrapOptions {
  /** The overlay and the ambient widget: they only mark the account ready. */
  secondaryWindow?: boolean;
}

let started: Promise<void> | null = null;

/**
 * The account start-up of a page, called once by every page. Every window follows the
 * account's scope; the main window also moves older versions' data aside, settles a stored
 * session whose access token has expired, purges other accounts' data, restores the current
 * one's and attaches the older template stash. The other windows never refresh nor purge.
 *
 * The account's code is loaded here on demand: a floating window paints before it needs the
 * account, and only the main window loads the service client.
 */
export function bootstrapAccountStorage(options: AccountBootstrapOptions = {}): Promise<void> {
  started ??= options.secondaryWindow
    ? startSecondaryWindow()
    : import("./main-start").then((m) => m.startMainWindow());
  return started;
}

async function startSecondaryWindow(): Promise<void> {
  const [{ AuthStore }, { watchStorageScope }] = await Promise.all([
    import("./auth-store"),
    import("./scope-data"),
  ]);
  watchStorageScope({ secondaryWindow: true });
  AuthStore.getState().markAuthReady();
}
