import { ApiError, AUTH_REFRESH_UNAVAILABLE } from "../account";
import { ACCESSIBILITY_DENIED } from "./texts";

/** One kind for every failure of the assistant, of a voice edit or of a transcription. */
export type AssistFailureKind =
  | "network"
  | "timeout"
  | "auth"
  | "auth-unavailable"
  | "server"
  | "llm-unavailable"
  | "target-unwritable"
  | "permission"
  | "clipboard"
  | "unsupported-platform"
  | "refused"
  | "unknown";

export const LLM_UNAVAILABLE = "LLM_UNAVAILABLE";
export const LLM_UNAVAILABLE_STATUSES: readonly number[] = [402, 502, 503, 504];
export const OUTPUT_REJECTED = "ORVANE_OUTPUT_REJECTED";
export const TRACKING_UNSUPPORTED = "TRACKING_UNSUPPORTED";
export const CLIPBOARD_ERROR_PREFIX = "CLIPBOARD_";
export const UNSUPPORTED_PLATFORM = "UNSUPPORTED_PLATFORM";
/** The name of the error the assistant throws when its output guard refuses a proposal. */
export const OUTPUT_REJECTED_ERROR_NAME = "AssistantOutputRejectedError";

export interface AssistFailureDetails {
  title: string;
  description: string;
}

interface KindTexts extends AssistFailureDetails {
  overlay: string;
}

// Every text says the user's text was left as it was.
const FAILURE_TEXTS: Record<AssistFailureKind, KindTexts> = {
  network: {
    overlay: "⚠ Serveur injoignable — texte inchangé",
    title: "Serveur injoignable",
    description:
      "La demande n’a pas pu être envoyée : le texte est resté inchangé dans l’application. Vérifiez votre connexion, puis réessayez.",
  },
  timeout: {
    overlay: "⚠ Délai dépassé — texte inchangé",
    title: "Délai dépassé",
    description:
      "Le serveur n’a pas répondu à temps : le texte est resté inchangé dans l’application. Réessayez.",
  },
  auth: {
    overlay: "⚠ Session expirée — reconnectez-vous",
    title: "Session expirée",
    description:
      "Votre session a expiré : le texte est resté inchangé. Reconnectez-vous dans Orvane, puis réessayez.",
  },
  "auth-unavailable": {
    overlay: "⚠ Connexion au compte impossible — réessayez",
    title: "Connexion au compte impossible",
    description:
      "Votre session n’a pas pu être renouvelée (serveur injoignable) : le texte est resté inchangé. Vous restez connecté ; réessayez dans un instant.",
  },
  server: {
    overlay: "⚠ Erreur du serveur — texte inchangé",
    title: "Erreur du serveur",
    description:
      "Le serveur n’a pas pu traiter la demande : le texte est resté inchangé dans l’application. Réessayez dans un instant.",
  },
  "llm-unavailable": {
    overlay: "⚠ IA indisponible — texte inchangé",
    title: "Mise en forme IA indisponible",
    description:
      "Le service d’IA est momentanément indisponible : le texte est resté inchangé. Réessayez dans un instant.",
  },
  "target-unwritable": {
    overlay: "⚠ Application non modifiable — sélectionnez le texte",
    title: "Application non modifiable",
    description:
      "Cette application n’accepte pas la modification directe de son texte (PDF, terminal, champ en lecture seule…). Sélectionnez le texte à corriger avant de dicter, ou copiez-le dans un champ compatible.",
  },
  // The desktop's trust is the accessibility bus and the X keyboard extension, not a settings
  // page: the words say what to check here.
  permission: {
    overlay: "⚠ Accessibilité refusée — vérifiez l’accessibilité du bureau",
    title: "Permission requise",
    description:
      "Cette permission est nécessaire pour modifier le texte de vos autres applications. Vérifiez que le service d’accessibilité (AT-SPI) est actif et que le serveur X accepte les frappes simulées (XTest), puis réessayez.",
  },
  clipboard: {
    overlay: "⚠ Presse-papiers indisponible — texte inchangé",
    title: "Presse-papiers indisponible",
    description:
      "Le presse-papiers, nécessaire à cette application, n’a pas pu être utilisé : le texte est resté inchangé. Réessayez.",
  },
  "unsupported-platform": {
    overlay: "⚠ Indisponible sur ce système",
    title: "Non disponible",
    description: "La modification vocale hors application n’est pas disponible sur ce système.",
  },
  refused: {
    overlay: "⚠ Modification refusée — texte inchangé",
    title: "Modification refusée",
    description:
      "La proposition a été bloquée par le contrôle de sécurité : le document est resté inchangé. Reformulez votre consigne.",
  },
  unknown: {
    overlay: "⚠ Échec de la modification — texte inchangé",
    title: "Modification impossible",
    description:
      "La modification n’a pas abouti : le texte d’origine est resté inchangé dans l’application. Réessayez.",
  },
};

export const LLM_UNAVAILABLE_DICTATION_TEXT =
  "Mise en forme IA indisponible. Votre enregistrement est conservé : relancez la transcription.";

function classifyApiError(error: ApiError): AssistFailureKind {
  // The body's markers are more precise than the status that carries them.
  if (error.status === 422 && error.message.includes(OUTPUT_REJECTED)) return "refused";
  if (error.message.includes(AUTH_REFRESH_UNAVAILABLE)) return "auth-unavailable";
  if (error.message.includes(LLM_UNAVAILABLE)) return "llm-unavailable";
  if (error.status === 401 || error.status === 403) return "auth";
  if (LLM_UNAVAILABLE_STATUSES.includes(error.status)) return "llm-unavailable";
  if (error.status >= 500) return "server";
  return "unknown";
}

export function classifyAssistFailure(failure: unknown): AssistFailureKind {
  // By name: an abort is a DOMException, which is not an Error everywhere.
  const name = (failure as { name?: unknown } | null)?.name;
  if (name === "TimeoutError" || name === "AbortError") return "timeout";
  if (name === OUTPUT_REJECTED_ERROR_NAME) return "refused";
  if (failure instanceof ApiError) return classifyApiError(failure);
  const text = failure instanceof Error ? failure.message : String(failure);
  if (text.includes(ACCESSIBILITY_DENIED)) return "permission";
  if (text.includes(TRACKING_UNSUPPORTED)) return "target-unwritable";
  if (text.includes(CLIPBOARD_ERROR_PREFIX)) return "clipboard";
  if (text.includes(UNSUPPORTED_PLATFORM)) return "unsupported-platform";
  if (failure instanceof TypeError || /network|fetch failed|load failed/i.test(text)) {
    return "network";
  }
  return "unknown";
}

export function assistFailureOverlayText(kind: AssistFailureKind): string {
  return FAILURE_TEXTS[kind].overlay;
}

export function assistFailureDetails(kind: AssistFailureKind): AssistFailureDetails {
  const { title, description } = FAILURE_TEXTS[kind];
  return { title, description };
}

/** The user's text for a failed dictation; `fallback` where the failure says nothing useful. */
export function dictationErrorMessage(error: unknown, fallback: string): string {
  const kind = classifyAssistFailure(error);
  if (kind === "llm-unavailable") return LLM_UNAVAILABLE_DICTATION_TEXT;
  if (error instanceof ApiError) {
    return kind === "unknown" ? fallback : assistFailureDetails(kind).description;
  }
  if (error instanceof Error) return error.message;
  return fallback;
}
