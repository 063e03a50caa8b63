import { ApiError, apiFetch } from "../account";
import { OUTPUT_REJECTED, OUTPUT_REJECTED_ERROR_NAME } from "../delivery";
import { isEffectiveEdit, type EditInput } from "../workspace";
import type { AssistantClient as DocumentAssistantClient, EditProposal } from "./open-document";

const RESTRUCTURE = "/api/v1/ai-assistant/orvane/restructure";
const EDITS = "/api/v1/ai-assistant/orvane/edits";
const EDITS_TIMEOUT_MS = 20_000;

/** The service's output guard refused the assistant's answer. */
export class AssistantOutputRejectedError extends Error {
  override name = OUTPUT_REJECTED_ERROR_NAME;
  constructor(
    readonly reason: string,
    readonly reference: string,
  ) {
    super(`Sortie du modèle refusée par le garde-fou (${reason}, réf. ${reference})`);
  }
}

export function isAssistantOutputRejectedError(
  error: unknown,
): error is AssistantOutputRejectedError {
  return error instanceof Error && error.name === OUTPUT_REJECTED_ERROR_NAME;
}

const asObject = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
const textOr = (value: unknown, fallback: string): string =>
  typeof value === "string" ? value : fallback;

/** The guard's refusal carried by a 422, or null for any other failure. */
export function toAssistantRejection(error: unknown): AssistantOutputRejectedError | null {
  if (!(error instanceof ApiError) || error.status !== 422) return null;
  if (!error.message.includes(OUTPUT_REJECTED)) return null;
  let details: Record<string, unknown> = {};
  try {
    details = asObject(asObject(JSON.parse(error.message)).details);
  } catch {
    // A body that is not JSON still marks a refusal; what it says is unknown.
  }
  return new AssistantOutputRejectedError(
    textOr(details.reason, "unknown"),
    textOr(details.reference, "unknown"),
  );
}

function rethrowRejection(error: unknown): never {
  throw toAssistantRejection(error) ?? error;
}

/** An edit from its wire form; members that are not texts count as empty. */
export function editFromWire(wire: unknown): EditInput {
  const w = asObject(wire);
  return {
    anchorBefore: textOr(w.anchor_before, ""),
    oldText: textOr(w.old_text, ""),
    newText: textOr(w.new_text, ""),
  };
}

export interface EditContext {
  window: string;
  caret?: number;
}

export interface AssistantClient extends DocumentAssistantClient {
  restructure: (transcript: string, recordId?: string | null) => Promise<string>;
  modifyAroundCaret: (context: EditContext, instruction: string) => Promise<EditInput[]>;
}

function withRecord(body: Record<string, unknown>, recordId?: string | null) {
  return recordId ? { ...body, dictation_record_id: recordId } : body;
}

/** The AI assistant of the service: restructuring, document rewriting and located edits. */
export function createAssistantClient(fetcher: typeof apiFetch = apiFetch): AssistantClient {
  const proposeEdits = async (context: EditContext, instruction: string): Promise<EditProposal> => {
    const trimmed = instruction.trim();
    if (!trimmed || !context.window.trim()) return { edits: [], origin: "empty" };
    const body: Record<string, unknown> = { window: context.window, instruction: trimmed };
    if (typeof context.caret === "number") body.caret = context.caret;
    let answer: unknown;
    try {
      answer = await fetcher(EDITS, {
        method: "POST",
        body,
        signal: AbortSignal.timeout(EDITS_TIMEOUT_MS),
      });
    } catch (error) {
      if (toAssistantRejection(error)) return { edits: [], origin: "guard-rejected" };
      throw error;
    }
    const wire = asObject(answer).edits;
    const edits = (Array.isArray(wire) ? wire : []).map(editFromWire).filter(isEffectiveEdit);
    return { edits, origin: edits.length > 0 ? "edits" : "empty" };
  };

  return {
    // Every failure is the caller's to report: no local text ever stands in for the AI's.
    async restructure(transcript, recordId) {
      const sent = transcript.trim();
      if (!sent) return "";
      try {
        const answer = await fetcher(RESTRUCTURE, {
          method: "POST",
          body: withRecord({ transcript: sent }, recordId),
        });
        return textOr(asObject(answer).text, sent);
      } catch (error) {
        rethrowRejection(error);
      }
    },

    async editDocument(documentText, instruction, recordId) {
      const trimmed = instruction.trim();
      if (!trimmed) return documentText;
      try {
        const answer = await fetcher(RESTRUCTURE, {
          method: "POST",
          body: withRecord({ transcript: trimmed, document: documentText }, recordId),
        });
        return textOr(asObject(answer).text, documentText);
      } catch (error) {
        rethrowRejection(error);
      }
    },

    proposeEdits,

    async modifyAroundCaret(context, instruction) {
      return (await proposeEdits(context, instruction)).edits;
    },
  };
}

let main: AssistantClient | null = null;

/** The application's assistant client. */
export function mainAssistantClient(): AssistantClient {
  main ??= createAssistantClient();
  return main;
}
