import { ApiError } from "../account";
import { classifyAssistFailure, type AssistFailureKind } from "../delivery";
import type { DictationMode } from "../shared/settings";
import { toast } from "../shared/ui";
import { historyClient, type RecordKind } from "../workspace";
import {
  mainAssistantClient,
  toAssistantRejection,
  type AssistantClient,
} from "./assistant-client";
import { DictationStore } from "./dictation-store";
import { getOpenDocumentHandle, proposeLocatedEdits } from "./open-document";
import { setAssistantStage, type AssistantStageName } from "./assistant-session";

export type AssistantWarning =
  | "assistant-empty"
  | "assistant-failed"
  | "assistant-rejected"
  | "persist-failed"
  | "persist-missing";

export interface DictationOutcome {
  /** The text to show. */
  document: string;
  recordId: string | null;
  /** The text to insert; none when the assistant's answer was rejected. */
  delta: string | null;
  warning: AssistantWarning | null;
}

export const FINISHING_TEXTS = {
  warnings: {
    "assistant-empty": {
      title: "Assistant : réponse vide",
      text: "La reformulation IA n’a rien produit : le texte brut a été conservé.",
    },
    "assistant-failed": {
      title: "Mise en forme IA indisponible",
      text: "Texte brut conservé. Utilisez « Relancer » pour refaire la mise en forme.",
    },
    "assistant-rejected": {
      title: "Réponse IA bloquée",
      text: "La réponse de l’IA a été jugée non conforme et bloquée : rien n’a été inséré dans votre document. Reformulez votre instruction et redictez.",
    },
    "persist-failed": {
      title: "Sauvegarde différée",
      text: "La dictée est affichée mais sa sauvegarde serveur a échoué. Vérifiez votre connexion.",
    },
    "persist-missing": {
      title: "Mode Assistant non enregistré",
      text: "La dictée est affichée mais n’a pas pu être classée en mode Assistant IA dans l’historique (enregistrement serveur introuvable). Vérifiez votre connexion et redictez si besoin.",
    },
  } satisfies Record<AssistantWarning, { title: string; text: string }>,
  overlayNotices: {
    "assistant-rejected": "⚠ Réponse IA bloquée — rien inséré",
    "persist-failed": "⚠ Sauvegarde historique échouée",
    "persist-missing": "⚠ Mode Assistant non enregistré",
  } as Partial<Record<AssistantWarning, string>>,
  failedWithoutRetry:
    "Texte brut conservé. Ouvrez un document puis redictez pour refaire la mise en forme.",
  retryAction: "Relancer",
  noDocumentTitle: "Aucun document ouvert",
  noDocumentText: "Ouvrez un document pour relancer la mise en forme",
  unusableTitle: "Mise en forme IA impossible",
  unusableText: "L’IA n’a rien produit d’exploitable : texte brut conservé.",
  stillFailingTitle: "Mise en forme IA toujours indisponible",
  stillFailingText: "Texte brut conservé. Réessayez dans un instant.",
  editsLabel: "Mise en forme IA",
  restructureFailedLog: "[orvane:session] restructuration initiale échouée",
  retryFailedLog: "[orvane:session] relance de la mise en forme échouée",
  persistFailedLog: "[orvane:session] persistance de l’historique échouée",
  persistMissingLog: "[orvane:session] bascule de mode impossible",
} as const;

/** The toast of a warning; "assistant-failed" says how to retry only where it is possible. */
export function assistantWarningText(
  warning: AssistantWarning,
  canRetry = true,
): { title: string; text: string } {
  const entry = FINISHING_TEXTS.warnings[warning];
  if (warning === "assistant-failed" && !canRetry) {
    return { title: entry.title, text: FINISHING_TEXTS.failedWithoutRetry };
  }
  return entry;
}

/** The overlay's line for a warning, for those that have one. */
export function overlayNoticeOf(warning: AssistantWarning | null): string | null {
  return (warning && FINISHING_TEXTS.overlayNotices[warning]) ?? null;
}

// ---- saving of a record's final text ----

export const PERSIST_RETRY_DELAYS_MS: readonly number[] = [300, 900];
const PERSIST_ATTEMPTS = PERSIST_RETRY_DELAYS_MS.length + 1;

type UpdateRecord = (
  id: string,
  change: { finalText: string; mode: RecordKind },
) => Promise<unknown>;

interface RecordWrites {
  generation: number;
  tail: Promise<unknown>;
  /** Ends the current wait between attempts at once. */
  wake: (() => void) | null;
}

const writes = new Map<string, RecordWrites>();

function failureFamily(error: unknown): { status: number | null; family: string } {
  if (!(error instanceof ApiError)) return { status: null, family: "network" };
  return { status: error.status, family: error.status >= 500 ? "server" : "client" };
}

function waitOrWake(state: RecordWrites, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      if (state.wake === done) state.wake = null;
      resolve();
    };
    const timer = setTimeout(done, ms);
    state.wake = done;
  });
}

async function attemptWrites(
  state: RecordWrites,
  generation: number,
  recordId: string,
  change: { finalText: string; mode: RecordKind },
  update: UpdateRecord,
): Promise<"persist-failed" | null> {
  for (let attempt = 1; attempt <= PERSIST_ATTEMPTS; attempt++) {
    try {
      await update(recordId, change);
      return null;
    } catch (error) {
      const { status, family } = failureFamily(error);
      console.warn(FINISHING_TEXTS.persistFailedLog, {
        mode: change.mode,
        recordPresent: true,
        attempt,
        attempts: PERSIST_ATTEMPTS,
        status,
        family,
      });
      const delay = PERSIST_RETRY_DELAYS_MS[attempt - 1];
      if (family === "client" || delay === undefined) return "persist-failed";
      if (state.generation !== generation) return null;
      await waitOrWake(state, delay);
      // A newer text for the record replaces this one: nothing left to save or report.
      if (state.generation !== generation) return null;
    }
  }
  return "persist-failed";
}

/** Saves a record's final text and mode; writes of one record run one after the other. */
export function persistHistoryText(
  recordId: string,
  text: string,
  mode: RecordKind,
  update: UpdateRecord = (id, change) => historyClient.update(id, change),
): Promise<"persist-failed" | null> {
  let state = writes.get(recordId);
  if (!state) {
    state = { generation: 0, tail: Promise.resolve(), wake: null };
    writes.set(recordId, state);
  }
  const generation = ++state.generation;
  state.wake?.();
  const own = state;
  const run = own.tail.then(() =>
    attemptWrites(own, generation, recordId, { finalText: text, mode }, update),
  );
  own.tail = run.catch(() => undefined);
  void run.finally(() => {
    if (own.generation === generation && writes.get(recordId) === own) writes.delete(recordId);
  });
  return run;
}

// ---- finishing ----

export interface FinishingDeps {
  client: Pick<AssistantClient, "restructure">;
  persist: (recordId: string, text: string, mode: RecordKind) => Promise<"persist-failed" | null>;
  stage: (stage: AssistantStageName) => void;
  bumpHistoryVersion: () => void;
}

function defaultDeps(): FinishingDeps {
  return {
    client: mainAssistantClient(),
    persist: (recordId, text, mode) => persistHistoryText(recordId, text, mode),
    stage: setAssistantStage,
    bumpHistoryVersion: () => DictationStore.getState().bumpHistoryVersion(),
  };
}

/** The text a dictation delivers: the transcript, or in assistant mode the AI's rewriting. */
export async function finishDictationText(
  input: { recordId: string | null; mode: DictationMode; rawText: string },
  overrides: Partial<FinishingDeps> = {},
): Promise<DictationOutcome> {
  const deps = { ...defaultDeps(), ...overrides };
  const text = input.rawText.trim();
  const assistant = input.mode === "assistant";
  const historyMode: RecordKind = assistant ? "assistant" : "voice_dictation";
  let shown = text;
  let warning: AssistantWarning | null = null;
  if (assistant && text) {
    deps.stage("structuring");
    try {
      const answer = (await deps.client.restructure(text, input.recordId)).trim();
      if (answer) shown = answer;
      else warning = "assistant-empty";
    } catch (error) {
      if (toAssistantRejection(error) || classifyAssistFailure(error) === "refused") {
        warning = "assistant-rejected";
      } else {
        console.warn(FINISHING_TEXTS.restructureFailedLog, classifyAssistFailure(error));
        warning = "assistant-failed";
      }
    }
  }
  const rejected = warning === "assistant-rejected";
  if (assistant && !rejected && input.recordId) {
    const persisted = await deps.persist(input.recordId, shown, historyMode);
    warning ??= persisted;
  } else if (assistant && text && !input.recordId) {
    console.warn(FINISHING_TEXTS.persistMissingLog);
    warning ??= "persist-missing";
  }
  deps.stage("done");
  deps.bumpHistoryVersion();
  return {
    document: shown,
    recordId: input.recordId,
    delta: rejected ? null : assistant ? shown : text,
    warning,
  };
}

// ---- "Relancer" ----

export type RetryOutcome = { text: string } | { error: "empty" | "refused" | AssistFailureKind };

export async function retryRestructure(
  transcript: string,
  recordId: string | null,
  client: Pick<AssistantClient, "restructure"> = mainAssistantClient(),
): Promise<RetryOutcome> {
  try {
    const answer = (await client.restructure(transcript, recordId)).trim();
    return answer ? { text: answer } : { error: "empty" };
  } catch (error) {
    const kind = classifyAssistFailure(error);
    if (kind === "refused") return { error: "refused" };
    console.warn(FINISHING_TEXTS.retryFailedLog, kind);
    return { error: kind };
  }
}

function destructive(title: string, description: string, retry?: () => void): void {
  toast({
    title,
    description,
    variant: "destructive",
    action: retry ? { label: FINISHING_TEXTS.retryAction, onClick: retry } : undefined,
  });
}

/** Formats a kept transcript again and offers the result in the open document for review. */
export async function retryAssistantFormatting(
  transcript: string,
  recordId: string | null,
  client: Pick<AssistantClient, "restructure"> = mainAssistantClient(),
): Promise<boolean> {
  const noDocument = () => {
    destructive(FINISHING_TEXTS.noDocumentTitle, FINISHING_TEXTS.noDocumentText);
    return false;
  };
  if (!getOpenDocumentHandle()) return noDocument();
  const outcome = await retryRestructure(transcript, recordId, client);
  if ("error" in outcome) {
    if (outcome.error === "refused" || outcome.error === "empty") {
      destructive(FINISHING_TEXTS.unusableTitle, FINISHING_TEXTS.unusableText);
    } else {
      destructive(
        FINISHING_TEXTS.stillFailingTitle,
        FINISHING_TEXTS.stillFailingText,
        () => void retryAssistantFormatting(transcript, recordId, client),
      );
    }
    return false;
  }
  const handle = getOpenDocumentHandle();
  if (!handle) return noDocument();
  const original = transcript.trim();
  if (outcome.text === original) return true;
  return proposeLocatedEdits(
    handle,
    [{ anchorBefore: "", oldText: original, newText: outcome.text }],
    FINISHING_TEXTS.editsLabel,
  );
}
