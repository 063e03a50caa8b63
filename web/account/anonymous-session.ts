import { ANON_ID_KEY, AuthStore, safeStorage } from "./auth-store";
import { nonEmptyText, plainPost } from "./plain-post";
import { ACCOUNT_LOG, ACCOUNT_TEXTS, logAccountWarning } from "./texts";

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

/** The anonymous session held, or a new one when none is. */
export async function ensureAnonymousSession(): Promise<string | null> {
  const held = AuthStore.getState().anonId;
  if (held) return held;
  const stored = safeStorage.get(ANON_ID_KEY);
  if (stored) {
    AuthStore.setState({ anonId: stored });
    return stored;
  }
  return createAndStoreAnonymousSession();
}

/** Drops the anonymous session the service refused and asks for a new one. */
export async function refreshAnonymousSession(): Promise<string | null> {
  safeStorage.remove(ANON_ID_KEY);
  AuthStore.setState({ anonId: null });
  return createAndStoreAnonymousSession();
}
