import { apiFetch } from "./api";
import { ANON_ID_KEY, AuthStore, safeStorage } from "./authStore";
import { decodeAccessToken } from "./claims";
import { apiBaseUrl } from "./env";
import { withTimeLimit } from "./timeLimit";
import { ACCOUNT_LOG, ACCOUNT_TEXTS, logAccountWarning } from "./texts";

export type RefreshOutcome = "refreshed" | "session-expired" | "unavailable";

export const ORVANE_SCOPE = "orvane";
const AUTH_CALL_LIMIT_MS = 8_000;

interface PlainAnswer {
  status: number;
  ok: boolean;
  /** The parsed body; undefined when it is empty or not JSON. */
  json: unknown;
}

/**
 * The requests that do not go through apiFetch (they are what apiFetch relies on): a JSON POST,
 * with the answer read within the time limit when one is given.
 */
async function plainPost(
  path: string,
  body: unknown,
  options: { limitMs?: number; headers?: Record<string, string>; credentials?: RequestCredentials },
): Promise<PlainAnswer> {
  const call = async (signal?: AbortSignal) => {
    const response = await fetch(apiBaseUrl() + path, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...options.headers },
      body: JSON.stringify(body),
      credentials: options.credentials,
      signal,
    });
    const text = await response.text();
    let json: unknown;
    try {
      json = text ? JSON.parse(text) : undefined;
    } catch {
      json = undefined;
    }
    return { status: response.status, ok: response.ok, json };
  };
  return options.limitMs === undefined ? call() : withTimeLimit(options.limitMs, call);
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

let refreshInFlight: Promise<RefreshOutcome> | null = null;

/** Renews the token pair. Single flight: callers during one refresh share its outcome. */
export function refreshTokens(): Promise<RefreshOutcome> {
  refreshInFlight ??= runRefresh().finally(() => {
    refreshInFlight = null;
  });
  return refreshInFlight;
}

async function runRefresh(): Promise<RefreshOutcome> {
  const { refreshToken } = AuthStore.getState();
  if (!refreshToken) return "session-expired";
  let answer: PlainAnswer;
  try {
    answer = await plainPost(
      "/auth/refresh-token",
      { refresh_token: refreshToken },
      { limitMs: AUTH_CALL_LIMIT_MS },
    );
  } catch {
    return "unavailable";
  }
  // Signed out, or another account signed in, while the answer was on its way: neither the
  // new pair nor a refusal is theirs.
  if (AuthStore.getState().refreshToken !== refreshToken) return "unavailable";
  if (!answer.ok) {
    if (answer.status === 401 || answer.status === 403) {
      AuthStore.getState().logout();
      return "session-expired";
    }
    return "unavailable";
  }
  const fields = (answer.json ?? {}) as Record<string, unknown>;
  const access = nonEmptyText(fields.access_token);
  const refresh = nonEmptyText(fields.refresh_token);
  // An answer without both tokens renews nothing: the pair held stays, and requests try again.
  if (!access || !refresh) return "unavailable";
  AuthStore.getState().setTokens(access, refresh);
  const claims = decodeAccessToken(access);
  if (claims && claims.scope !== ORVANE_SCOPE) await upgradeTokenScope();
  return "refreshed";
}

/** Moves the access token to the application's scope; every failure leaves it as it was. */
export async function upgradeTokenScope(): Promise<void> {
  const { accessToken, refreshToken } = AuthStore.getState();
  if (!accessToken) return;
  try {
    const answer = await plainPost(
      "/auth/scope",
      { scope: ORVANE_SCOPE },
      { limitMs: AUTH_CALL_LIMIT_MS, headers: { Authorization: `Bearer ${accessToken}` } },
    );
    if (!answer.ok) return;
    const token = nonEmptyText((answer.json as Record<string, unknown> | undefined)?.token);
    // Not after a sign-out or a change of account during the call.
    if (token && refreshToken && AuthStore.getState().refreshToken === refreshToken) {
      AuthStore.getState().setTokens(token, refreshToken);
    }
  } catch {
    // the token keeps its scope
  }
}

/** Asks the service for a new anonymous session; gives its id. */
export async function requestAnonymousSession(): Promise<string> {
  const answer = await plainPost("/auth/sessions/anonymous", {}, { credentials: "include" });
  if (!answer.ok) throw new Error(ACCOUNT_TEXTS.anonymousSessionFailed(answer.status));
  const id = nonEmptyText((answer.json as Record<string, unknown> | undefined)?.anon_id);
  if (!id) throw new Error(ACCOUNT_TEXTS.anonymousSessionInvalid);
  return id;
}

/** A new anonymous session, kept in web storage and in the record; null when none was had. */
export async function createAndStoreAnonymousSession(): Promise<string | null> {
  try {
    const id = await requestAnonymousSession();
    safeStorage.set(ANON_ID_KEY, id);
    AuthStore.setState({ anonId: id });
    return id;
  } catch (error) {
    logAccountWarning(ACCOUNT_LOG.anonymousSessionFailed, error);
    return null;
  }
}

export interface Profile {
  email: string;
  firstName?: string;
  lastName?: string;
  avatar?: string;
}

/** The answer of "/auth/me" as read. */
export interface MeResponse {
  user?: { email?: unknown };
  professional?: { first_name?: unknown; last_name?: unknown; profile_picture_url?: unknown };
  workspaces?: unknown;
}

export async function fetchProfile(): Promise<Profile> {
  const me = ((await apiFetch<MeResponse>("/auth/me")) ?? {}) as MeResponse;
  const text = (value: unknown) => (typeof value === "string" && value ? value : undefined);
  return {
    email: text(me.user?.email) ?? "",
    firstName: text(me.professional?.first_name),
    lastName: text(me.professional?.last_name),
    avatar: text(me.professional?.profile_picture_url),
  };
}

/** Settles a stored session at the main window's start: renewed, or signed out. */
export async function settleAuthAtStartup(): Promise<void> {
  const state = AuthStore.getState();
  if (state.authReady) return;
  if (!state.accessToken && !state.refreshToken) {
    state.logout();
    return;
  }
  const outcome = await refreshTokens();
  if (outcome === "session-expired") AuthStore.getState().logout();
  else AuthStore.getState().markAuthReady();
}
