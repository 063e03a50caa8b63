import { invoke, listen, shell } from "../shared/shell-client";
import { ORVANE_SCOPE } from "./token-refresh";

/** The portal's two entry pages. */
export type HubAuthPath = "login" | "register";

export const HUB_AUTH_TOKENS_EVENT = "hub-auth-tokens";
export const HUB_LISTENER_FIRST_PORT = 5170;
export const HUB_LISTENER_LAST_PORT = 5179;
export const AUTH_RETURN_KEY = "orvane.authReturnTo";

/** The pair the loopback listener delivers. */
export interface HubAuthTokens {
  access_token: string;
  refresh_token: string;
}

/** An integer from 5170 to 5179, as a number or as the digits of a route parameter. */
export function isHubListenerPort(value: unknown): boolean {
  const port =
    typeof value === "number"
      ? value
      : typeof value === "string" && /^\d+$/.test(value)
        ? +value
        : NaN;
  return (
    Number.isInteger(port) && port >= HUB_LISTENER_FIRST_PORT && port <= HUB_LISTENER_LAST_PORT
  );
}

/** Where the listener on this port takes a pair; the tokens go in URL-encoded. */
export function loopbackHubAuthUrl(port: number, access?: string, refresh?: string): string {
  const base = `http://127.0.0.1:${port}/hub-auth`;
  return access && refresh
    ? `${base}/${encodeURIComponent(access)}/${encodeURIComponent(refresh)}`
    : base;
}

/** The desktop login's callback: the web edition's page when there is one, else the listener. */
export function hubCallbackUrl(port: number, webBaseUrl?: string | null): string {
  return webBaseUrl ? `${webBaseUrl}/desktop-auth/${port}` : loopbackHubAuthUrl(port);
}

/** The portal's page for this path, sending the browser back to the callback. */
export function hubLoginUrl(hubUrl: string, path: HubAuthPath, callback: string): string {
  return `${hubUrl.replace(/\/$/, "")}/${path}?callback=${encodeURIComponent(callback)}&scope=${ORVANE_SCOPE}`;
}

/**
 * Opens a listener for the pair, then the portal in the user's browser. A listener that cannot
 * start fails the call, and nothing is opened. Answers the address handed to the browser.
 */
export async function startDesktopHubAuth(
  hubUrl: string,
  path: HubAuthPath,
  webBaseUrl: string | null,
): Promise<string> {
  const port = await invoke<number>("start_hub_listener");
  if (!isHubListenerPort(port)) throw new Error("start_hub_listener");
  const address = hubLoginUrl(hubUrl, path, hubCallbackUrl(port, webBaseUrl));
  await shell.open(address);
  return address;
}

function readTokens(payload: unknown): HubAuthTokens | null {
  const fields = (typeof payload === "object" && payload !== null ? payload : {}) as Record<
    string,
    unknown
  >;
  const { access_token: access, refresh_token: refresh } = fields;
  return typeof access === "string" && access && typeof refresh === "string" && refresh
    ? { access_token: access, refresh_token: refresh }
    : null;
}

/** Calls back with each pair the listener delivers (a malformed payload is dropped). */
export function onDesktopHubTokens(callback: (tokens: HubAuthTokens) => void): () => void {
  let stopped = false;
  let unlisten: (() => void) | null = null;
  void listen(HUB_AUTH_TOKENS_EVENT, (event) => {
    const tokens = readTokens(event.payload);
    if (tokens && !stopped) callback(tokens);
  }).then((stop) => {
    if (stopped) stop();
    else unlisten = stop;
  });
  return () => {
    stopped = true;
    try {
      unlisten?.();
    } catch {
      // the shell is gone, and its listeners with it
    }
  };
}

// A slash then letters, digits, "/", "_" and "-"; never "//", which a browser reads as another host.
const RETURN_PATH = /^\/(?!\/)[A-Za-z0-9/_-]*$/;

function sessionStore(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.sessionStorage;
  } catch {
    return null;
  }
}

/** Keeps an in-app path to come back to after the login; anything else is not kept. */
export function saveAuthReturnPath(path: string): void {
  if (!RETURN_PATH.test(path)) return;
  try {
    sessionStore()?.setItem(AUTH_RETURN_KEY, path);
  } catch {
    // the login ends on the default page
  }
}

/** The stored path when valid, else the default; the stored value goes either way. */
export function takeAuthReturnPath(fallback = "/"): string {
  const store = sessionStore();
  let stored: string | null = null;
  try {
    stored = store?.getItem(AUTH_RETURN_KEY) ?? null;
    store?.removeItem(AUTH_RETURN_KEY);
  } catch {
    // unreadable storage: the default
  }
  return stored !== null && RETURN_PATH.test(stored) ? stored : fallback;
}
