/** The account module's fixed texts: user texts, markers other modules look for, log lines. */
export const SESSION_EXPIRED_TEXT = "Session expirée";
export const AUTH_REFRESH_UNAVAILABLE = "AUTH_REFRESH_UNAVAILABLE";
export const ANONYMOUS_SESSION_EXPIRED_TEXT = "Session anonyme expirée";

export const ACCOUNT_TEXTS = {
  unexpectedError: "Erreur inattendue",
  errorWithStatus: (status: number) => `Erreur ${status}`,
  anonymousSessionFailed: (status: number) => `Création de session anonyme échouée (${status})`,
  anonymousSessionInvalid: "Réponse de session anonyme invalide (anon_id manquant)",
  invalidEnvConfig: "Configuration d’environnement invalide",
} as const;

/** Console lines; they never carry a token, a refresh token or an anonymous id. */
export const ACCOUNT_LOG = {
  prefix: "[orvane]",
  fetchCurrentUserFailed: "fetchCurrentUser: échec",
  anonymousSessionFailed: "createAndStoreAnonymousSession: échec de création",
} as const;

/** Only the error's kind is logged: an error's text may quote what the service answered. */
export function logAccountWarning(line: string, error?: unknown): void {
  const status = (error as { status?: unknown } | undefined)?.status;
  const kind =
    error instanceof Error
      ? ` (${error.name}${typeof status === "number" ? ` ${status}` : ""})`
      : "";
  console.warn(`${ACCOUNT_LOG.prefix} ${line}${kind}`);
}
