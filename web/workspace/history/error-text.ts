import { ApiError, AUTH_REFRESH_UNAVAILABLE } from "../../account";

export const SERVICE_UNAVAILABLE_TEXT =
  "Le service est momentanément indisponible. Réessayez dans un instant.";
export const SESSION_INVALID_TEXT = "Votre session n’est plus valable. Reconnectez-vous.";
export const NETWORK_FAILURE_TEXT = "Connexion impossible. Vérifiez votre réseau puis réessayez.";

/** The service refuses an anonymous session what only an account has (403 ACCOUNT_REQUIRED). */
export const ACCOUNT_REQUIRED_TEXT = "Compte requis";

const INVALID_TOKEN = /invalid.?token/i;

export function isAccountRequired(error: unknown): boolean {
  if (!(error instanceof ApiError) || error.status !== 403) return false;
  try {
    return (JSON.parse(error.message) as { code?: unknown } | null)?.code === "ACCOUNT_REQUIRED";
  } catch {
    return false;
  }
}

/** The user's text for a failed read or write of the workspace's service data. */
export function historyErrorText(
  error: unknown,
  fallback: string,
  serviceText: string = SERVICE_UNAVAILABLE_TEXT,
): string {
  if (error instanceof ApiError) {
    if (error.message === AUTH_REFRESH_UNAVAILABLE || error.status === 503) return serviceText;
    // Signing in again cannot help a session that never had an account.
    if (isAccountRequired(error)) return ACCOUNT_REQUIRED_TEXT;
    if (error.status === 401 || error.status === 403 || INVALID_TOKEN.test(error.message)) {
      return SESSION_INVALID_TEXT;
    }
    return error.status >= 500 ? serviceText : fallback;
  }
  return error instanceof TypeError ? NETWORK_FAILURE_TEXT : fallback;
}
