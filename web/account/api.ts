import { accountIdentity, adoptStoredAuth, AuthStore } from "./auth-store";
import { isTokenExpiring } from "./claims";
import { apiBaseUrl } from "./env";
import { refreshAnonymousSession } from "./anonymous-session";
import {
  ACCOUNT_TEXTS,
  ANONYMOUS_SESSION_EXPIRED_TEXT,
  AUTH_REFRESH_UNAVAILABLE,
  SESSION_EXPIRED_TEXT,
} from "./texts";
import { refreshTokens } from "./token-refresh";

/** An HTTP failure: the status, and the service's body exactly as received (or a client text). */
export class ApiError extends Error {
  override name = "ApiError";
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

export interface ApiFetchOptions {
  method?: string;
  body?: unknown;
  /** The caller's cancellation (typically its own time limit); the client has none. */
  signal?: AbortSignal;
  headers?: Record<string, string>;
}

const ANON_HEADER = "x-anonymous-session-id";

export function isInvalidTokenText(text: string | null | undefined): boolean {
  if (!text) return false;
  const lower = text.toLowerCase();
  return lower.includes("invalid_token") || lower.includes("token manquant ou invalide");
}

/** Whether a failed answer calls for fresh credentials; never for the /auth/ calls themselves. */
export function isAuthFailure(path: string, status: number, body: string): boolean {
  if (path.startsWith("/auth/")) return false;
  if (status === 401) return true;
  return (status === 400 || status === 403) && isInvalidTokenText(body);
}

/** The user text for an error body. */
export function apiErrorMessage(body: string | null | undefined, status?: number): string {
  const fallback =
    status === undefined ? ACCOUNT_TEXTS.unexpectedError : ACCOUNT_TEXTS.errorWithStatus(status);
  const text = (body ?? "").trim();
  if (!text) return fallback;
  if (isInvalidTokenText(text) || text.toLowerCase().includes("session expirée")) {
    return SESSION_EXPIRED_TEXT;
  }
  if (!text.startsWith("{") && !text.startsWith("[")) return text;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return fallback;
  }
  const fields = (parsed ?? {}) as Record<string, unknown>;
  const value = fields.message ?? fields.detail ?? fields.error_description;
  if (typeof value !== "string" || !value.trim()) return fallback;
  const trimmed = value.trim();
  if (trimmed.startsWith("{") || trimmed.startsWith("[")) return fallback;
  return isInvalidTokenText(trimmed) ? SESSION_EXPIRED_TEXT : trimmed;
}

/** The JSON body of a successful answer; nothing for 204 or an empty body. */
export async function parseResponseBody(response: Response): Promise<unknown> {
  if (response.status === 204 || response.headers.get("Content-Length") === "0") return undefined;
  const text = await response.text();
  if (!text) return undefined;
  return JSON.parse(text);
}

async function settle(response: Response): Promise<unknown> {
  if (response.ok) return parseResponseBody(response);
  throw new ApiError(response.status, await response.text());
}

/**
 * Calls the service's JSON API: refreshes an expiring session first, authenticates the request,
 * and on an authentication failure renews the credentials and tries once more.
 */
export async function apiFetch<T = unknown>(
  path: string,
  options: ApiFetchOptions = {},
): Promise<T | undefined> {
  if (!path.startsWith("/auth/")) await refreshIfExpiring();

  const headers: Record<string, string> = {
    "Content-Type": "application/json",
    ...options.headers,
  };
  const state = AuthStore.getState();
  const sender = accountIdentity(state);
  if (state.isAuthenticated && !state.accessToken) {
    state.logout();
    throw new ApiError(401, SESSION_EXPIRED_TEXT);
  }
  if (state.accessToken) headers.Authorization = `Bearer ${state.accessToken}`;
  else if (state.anonId) headers[ANON_HEADER] = state.anonId;

  const send = () =>
    fetch(apiBaseUrl() + path, {
      method: options.method ?? "GET",
      headers,
      // null, false, 0 and "" send no body
      body: options.body ? JSON.stringify(options.body) : undefined,
      signal: options.signal,
      credentials: "include",
    });

  const response = await send();
  if (response.ok) return (await parseResponseBody(response)) as T | undefined;
  const text = await response.text();
  if (!isAuthFailure(path, response.status, text)) throw new ApiError(response.status, text);

  // One new attempt with fresh credentials; its failure is final. Never with another account's
  // credentials: after a switch or a sign-out (here or in another window) the request is not
  // sent again.
  adoptStoredAuth();
  const stillSender = () => accountIdentity(AuthStore.getState()) === sender;
  if (!stillSender()) throw new ApiError(401, SESSION_EXPIRED_TEXT);
  if (!state.accessToken && state.anonId) {
    const anonId = await refreshAnonymousSession();
    if (!anonId) throw new ApiError(401, ANONYMOUS_SESSION_EXPIRED_TEXT);
    headers[ANON_HEADER] = anonId;
    delete headers.Authorization;
    return (await settle(await send())) as T | undefined;
  }
  // A pair another window renewed meanwhile is tried as it is.
  const current = AuthStore.getState().accessToken;
  const renewed = current !== null && current !== state.accessToken && !isTokenExpiring(current);
  const outcome = renewed ? "refreshed" : await refreshTokens();
  if (outcome === "unavailable") throw new ApiError(503, AUTH_REFRESH_UNAVAILABLE);
  if (outcome === "session-expired") {
    AuthStore.getState().logout();
    throw new ApiError(401, SESSION_EXPIRED_TEXT);
  }
  if (!stillSender()) throw new ApiError(401, SESSION_EXPIRED_TEXT);
  headers.Authorization = `Bearer ${AuthStore.getState().accessToken}`;
  return (await settle(await send())) as T | undefined;
}

async function refreshIfExpiring(): Promise<void> {
  const { accessToken, refreshToken } = AuthStore.getState();
  if (!refreshToken || (accessToken && !isTokenExpiring(accessToken))) return;
  if ((await refreshTokens()) === "session-expired") {
    throw new ApiError(401, SESSION_EXPIRED_TEXT);
  }
}
