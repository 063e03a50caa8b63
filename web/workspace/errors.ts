import {
  ApiError,
  apiErrorMessage,
  AUTH_REFRESH_UNAVAILABLE,
  isInvalidTokenText,
  SESSION_EXPIRED_TEXT,
} from "../account";
import { DOCUMENT_SERVER_UNREACHABLE, DOCUMENT_SESSION_EXPIRED } from "./texts";

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

/** The user's text for a failed document operation. */
export function documentErrorMessage(error: unknown): string {
  if (error instanceof ApiError) {
    if (error.message === AUTH_REFRESH_UNAVAILABLE) return DOCUMENT_SERVER_UNREACHABLE;
    if (error.status === 401 || error.status === 403) return DOCUMENT_SESSION_EXPIRED;
    if (error.status >= 500) return DOCUMENT_SERVER_UNREACHABLE;
  }
  if (error instanceof TypeError) return DOCUMENT_SERVER_UNREACHABLE;
  const message = messageOf(error);
  if (/fetch|network|réseau/i.test(message)) return DOCUMENT_SERVER_UNREACHABLE;
  if (isInvalidTokenText(message) || /session expirée/i.test(message)) {
    return DOCUMENT_SESSION_EXPIRED;
  }
  if (message) {
    const text = apiErrorMessage(message, error instanceof ApiError ? error.status : undefined);
    return text === SESSION_EXPIRED_TEXT ? DOCUMENT_SESSION_EXPIRED : text;
  }
  return DOCUMENT_SERVER_UNREACHABLE;
}

export function isDocumentSessionError(text: string): boolean {
  return (
    /session a expiré|reconnectez-vous/i.test(text) ||
    text === SESSION_EXPIRED_TEXT ||
    isInvalidTokenText(text)
  );
}
