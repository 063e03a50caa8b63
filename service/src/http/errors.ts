/**
 * The service's failure texts, in one place. A failure answers `{"code", "detail"}`: callers
 * show `detail` and look for markers such as "INVALID_TOKEN" in the body.
 */
export const ERROR_TEXTS = {
  INVALID_TOKEN: "Token manquant ou invalide",
  TOKEN_EXPIRED: "Token expiré",
  AUTH_REQUIRED: "Authentification requise",
  ANONYMOUS_SESSION_INVALID: "Session anonyme inconnue ou expirée",
  INVALID_TARGET: "Adresse de requête illisible",
  INVALID_JSON: "Corps JSON illisible",
  BODY_NOT_OBJECT: "Le corps de la requête doit être un objet JSON",
  BODY_TOO_LARGE: "Corps de requête trop volumineux",
  BODY_INCOMPLETE: "Corps de requête interrompu",
  UNSUPPORTED_MEDIA_TYPE:
    "Type de contenu non pris en charge : un corps JSON (application/json) est attendu",
  JSON_TOO_DEEP: "Corps JSON trop imbriqué : au plus ",
  TEXT_TOO_LONG: "Texte trop long : ",
  MISSING_FIELD: "Champ manquant ou invalide : ",
  NOT_FOUND: "Ressource introuvable",
  METHOD_NOT_ALLOWED: "Méthode non autorisée",
  FORBIDDEN: "Accès refusé",
  ORIGIN_FORBIDDEN: "Origine de la page non autorisée",
  UNKNOWN_SCOPE: "Portée inconnue : ",
  WORKSPACE_NOT_FOUND: "Espace de travail introuvable",
  ACCOUNT_REQUIRED: "Compte requis",
  UNKNOWN_SLOT: "Créneau inconnu : ",
  OCCUPANCY_CONFLICT: "Une dictée est déjà en cours sur un autre poste",
  DOCUMENT_NOT_FOUND: "Document introuvable",
  DOCUMENT_EXISTS: "Un document porte déjà cet identifiant",
  RECORD_NOT_FOUND: "Enregistrement introuvable",
  RECORD_LINKED_ELSEWHERE: "Cet enregistrement est déjà lié à un autre document",
  AUDIO_EXPIRED: "L’audio de cet enregistrement n’est plus conservé",
  AUDIO_LINK_INVALID: "Lien audio invalide",
  TRANSCRIPTION_IN_PROGRESS: "Une transcription de cet enregistrement est déjà en cours",
  CHAT_NOT_FOUND: "Conversation introuvable",
  CHAT_LIMIT: "Trop de conversations en cours sur ce service : réessayez dans quelques minutes",
  AI_UNSUPPORTED: "Cette consigne n’est pas prise en charge par ce service",
  LLM_UNAVAILABLE: "Le service d’IA est momentanément indisponible",
  INTERNAL: "Erreur interne du service",
  INVALID_CALLBACK: "Adresse de retour refusée",
  MISSING_SCOPE: "Portée manquante",
} as const;

export type ErrorCode = keyof typeof ERROR_TEXTS;

export class HttpError extends Error {
  override name = "HttpError";
  constructor(
    readonly status: number,
    readonly code: string,
    readonly detail: string,
    /** Further fields of the failure's body, such as the holder of a refused claim. */
    readonly extra: Record<string, unknown> = {},
  ) {
    super(`${status} ${code}`);
  }

  static of(
    status: number,
    code: ErrorCode,
    suffix = "",
    extra: Record<string, unknown> = {},
  ): HttpError {
    return new HttpError(status, code, ERROR_TEXTS[code] + suffix, extra);
  }

  body(): Record<string, unknown> {
    return { ...this.extra, code: this.code, detail: this.detail };
  }
}

/** Any token problem is answered the same way, so that every client refreshes on it. */
export function invalidToken(expired = false): HttpError {
  return new HttpError(
    401,
    "INVALID_TOKEN",
    ERROR_TEXTS[expired ? "TOKEN_EXPIRED" : "INVALID_TOKEN"],
  );
}
