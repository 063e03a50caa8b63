import { accountIdentity, adoptStoredAuth, AuthStore } from "./auth-store";
import { decodeAccessToken, isTokenExpiring } from "./claims";
import { AUTH_CALL_LIMIT_MS, nonEmptyText, plainPost, type PlainAnswer } from "./plain-post";

export type RefreshOutcome = "refreshed" | "session-expired" | "unavailable";

export const ORVANE_SCOPE = "orvane";

let refreshInFlight: Promise<RefreshOutcome> | null = null;

/** Renews the token pair. Single flight: callers during one refresh share its outcome. */
export function refreshTokens(): Promise<RefreshOutcome> {
  refreshInFlight ??= runRefresh().finally(() => {
    refreshInFlight = null;
  });
  return refreshInFlight;
}

async function runRefresh(): Promise<RefreshOutcome> {
  const held = AuthStore.getState().refreshToken;
  // Another window may have renewed the pair already: take it, and spend its refresh token
  // only when its access token is about to expire too.
  adoptStoredAuth();
  const { accessToken, refreshToken } = AuthStore.getState();
  if (!refreshToken) return "session-expired";
  if (refreshToken !== held && accessToken && !isTokenExpiring(accessToken)) return "refreshed";
  const sender = accountIdentity(AuthStore.getState());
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
  adoptStoredAuth();
  if (AuthStore.getState().refreshToken !== refreshToken) {
    // Renewed by another window while the answer was on its way: that pair stands. Signed out,
    // or another account signed in: neither the new pair nor a refusal is theirs.
    const now = AuthStore.getState();
    return accountIdentity(now) === sender && now.accessToken ? "refreshed" : "unavailable";
  }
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
