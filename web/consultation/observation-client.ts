import { apiFetch } from "../account";
import { AssistantOutputRejectedError, toAssistantRejection } from "../dictation";
import { htmlBlocksToText } from "../workspace";
import type { AmbientModel, TextShortcutPair } from "./models";
import { AMBIENT_TEXTS } from "./texts";

const RESTRUCTURE = "/api/v1/ai-assistant/orvane/restructure";

export const OBSERVATION_LINES = {
  task: "À partir de la transcription suivante d’une CONSULTATION (dialogue médecin-patient), rédige une OBSERVATION MÉDICALE structurée.",
  style: "Synthétise en style clinique. Ne recopie pas les questions-réponses telles quelles.",
  honesty:
    "N’invente aucune donnée absente de la transcription. Réponds uniquement avec le texte de l’observation, sans titre du type « Observation (…) », sans commentaire.",
  modelPrefix: "Modèle à suivre : ",
  frame: "TRAME À SUIVRE (conserve les rubriques, remplis-les ; n’invente rien) :",
  instructionsPrefix: "Instructions du modèle : ",
  transcript: "TRANSCRIPTION :",
} as const;

export class EmptyObservationError extends Error {
  override name = "EmptyObservationError";
  constructor() {
    super(AMBIENT_TEXTS.emptyObservation);
  }
}

/** The instruction block sent as the observation request's `transcript`. */
export function buildObservationInstruction(transcript: string, model: AmbientModel): string {
  const lines: string[] = [
    OBSERVATION_LINES.task,
    OBSERVATION_LINES.style,
    OBSERVATION_LINES.honesty,
  ];
  const name = model.name.trim();
  if (name && !name.toLowerCase().startsWith("sélection auto")) {
    lines.push(`${OBSERVATION_LINES.modelPrefix}${model.name}.`);
  }
  const frame = htmlBlocksToText(model.content);
  if (frame) lines.push(OBSERVATION_LINES.frame, frame);
  const instructions = model.aiInstructions?.trim();
  if (instructions) lines.push(`${OBSERVATION_LINES.instructionsPrefix}${instructions}`);
  lines.push("", OBSERVATION_LINES.transcript, transcript.trim());
  return lines.join("\n");
}

export interface ObservationRequest {
  transcript: string;
  model: AmbientModel;
  /** Gathered for the service; the request has no field for them yet. */
  textShortcuts?: readonly TextShortcutPair[];
  language?: string | null;
  durationSec?: number;
  dictationRecordId?: string | null;
}

export interface ObservationClient {
  generateObservation(request: ObservationRequest): Promise<{ observationText: string }>;
  refineObservation(
    observation: string,
    instruction: string,
    recordId?: string | null,
  ): Promise<{ observationText: string }>;
}

const textOf = (answer: unknown): string | null => {
  if (typeof answer !== "object" || answer === null) return null;
  const text = (answer as Record<string, unknown>).text;
  return typeof text === "string" ? text : null;
};

/** The observation requests of the service's assistant. */
export function createObservationClient(fetcher: typeof apiFetch = apiFetch): ObservationClient {
  return {
    async generateObservation(request) {
      if (!request.transcript.trim()) return { observationText: "" };
      const body: Record<string, unknown> = {
        transcript: buildObservationInstruction(request.transcript, request.model),
      };
      if (request.language) body.language = request.language;
      if (request.dictationRecordId) body.dictation_record_id = request.dictationRecordId;
      let answer: unknown;
      try {
        answer = await fetcher(RESTRUCTURE, { method: "POST", body });
      } catch (error) {
        throw toAssistantRejection(error) ?? error;
      }
      const observationText = (textOf(answer) ?? "").trim();
      if (!observationText) {
        throw new AssistantOutputRejectedError("empty_output", "ambient-observation");
      }
      return { observationText };
    },

    // A refinement the service did not perform (no endpoint, no connection) fails: the
    // observation is never changed on this side.
    async refineObservation(observation, instruction, recordId) {
      const trimmed = instruction.trim();
      if (!trimmed) return { observationText: observation };
      const body: Record<string, unknown> = { document: observation, transcript: trimmed };
      if (recordId) body.dictation_record_id = recordId;
      let answer: unknown;
      try {
        answer = await fetcher(RESTRUCTURE, { method: "POST", body });
      } catch (error) {
        throw toAssistantRejection(error) ?? error;
      }
      return { observationText: textOf(answer) ?? observation };
    },
  };
}
