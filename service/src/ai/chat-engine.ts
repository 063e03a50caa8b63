import type { ChatModelSettings } from "../config.js";
import { ERROR_TEXTS, HttpError } from "../http/errors.js";
import { isObject, type JsonObject } from "../http/fields.js";
import { badAnswer, EngineCallFailed, postForJson, type EngineFailure } from "../http/outbound.js";
import type { Logger } from "../log.js";
import { observationTranscript, type AssistantEngine, type LocatedEdit } from "./engine.js";
import type { TitleEngine } from "./titles.js";

/*
 * Our instructions to the model, one per route. The model writes; our code only checks that
 * its answer has the route's form, and never adds to it.
 */
const NO_INVENTION =
  "N’ajoute aucune information absente du message : aucun symptôme, antécédent, résultat, " +
  "diagnostic ni traitement qui n’y figure pas.";

export const PROMPTS = {
  restructure:
    "Tu es l’assistant de rédaction d’un médecin francophone. Le message est une dictée " +
    "médicale transcrite par reconnaissance vocale. Mets-la en forme en un texte médical " +
    "structuré et rédigé, en français, en corrigeant la ponctuation et les erreurs évidentes " +
    `de reconnaissance. ${NO_INVENTION} Réponds uniquement avec le texte mis en forme, sans ` +
    "commentaire.",
  observation:
    "Tu es l’assistant de rédaction d’un médecin francophone. Le message contient des " +
    "consignes de rédaction, puis, après la ligne « TRANSCRIPTION : », la transcription d’une " +
    "consultation. Rédige l’observation médicale que demandent ces consignes, en français. " +
    `${NO_INVENTION} Réponds uniquement avec le texte de l’observation.`,
  rewrite:
    "Tu modifies un document médical selon la consigne d’un médecin. Le message contient la " +
    "consigne, après « CONSIGNE : », puis le document, après « DOCUMENT : ». Applique la " +
    "consigne, et elle seule : ne change rien d’autre et n’ajoute que ce qu’elle dicte. " +
    "Réponds uniquement avec le document entier modifié, sans commentaire.",
  edits:
    "Tu proposes des modifications ponctuelles d’un texte selon la consigne d’un médecin. Le " +
    "message contient la consigne, après « CONSIGNE : », parfois la place du curseur, après " +
    "« CURSEUR : », puis le texte, après « TEXTE : ». " +
    'Réponds uniquement avec un objet JSON de la forme {"edits": [{"anchor_before": "…", ' +
    '"old_text": "…", "new_text": "…"}]} : old_text est le passage du texte à remplacer, ' +
    "recopié à l’identique (vide pour une insertion), anchor_before les caractères qui le " +
    "précèdent immédiatement dans le texte, recopiés à l’identique (jusqu’à 30), new_text ce " +
    "qui le remplace (vide pour une suppression). Ne modifie que ce que demande la consigne et " +
    'n’ajoute que ce qu’elle dicte. Sans modification à faire, réponds {"edits": []}.',
  title:
    "Donne un titre court (huit mots au plus) au texte médical du message, en français. " +
    "Réponds uniquement par le titre, sur une seule ligne, sans guillemets.",
} as const;

type Route = keyof typeof PROMPTS;

/** A chat answer is text; a document rewritten in full stays well below this. */
const MAX_ANSWER_BYTES = 1024 * 1024;
const CARET_CONTEXT_CHARS = 30;
const MAX_EDITS = 100;
const MAX_TITLE_CHARS = 200;

/** Statuses the client reads as an unavailable AI, each with the marker of its body. */
const STATUS_OF: Record<EngineFailure, number> = { unavailable: 503, timeout: 504, answer: 502 };

export class AssistantUnavailable extends HttpError {
  override name = "AssistantUnavailable";
  constructor(failure: EngineFailure) {
    super(STATUS_OF[failure], "LLM_UNAVAILABLE", ERROR_TEXTS.LLM_UNAVAILABLE);
  }
}

const asIs = (text: string) => text;

function oneLine(text: string): string {
  if (/[\r\n]/.test(text) || text.length > MAX_TITLE_CHARS) {
    throw badAnswer("answer is not a one-line title");
  }
  return text;
}

/** Where the caret is, told by the characters before it. */
function caretLine(window: string, caret: number | undefined): string {
  if (caret === undefined) return "";
  if (caret === 0) return "\n\nCURSEUR : au début du texte";
  return `\n\nCURSEUR : après « ${window.slice(Math.max(0, caret - CARET_CONTEXT_CHARS), caret)} »`;
}

/** A wire member of an edit: a missing one is empty, anything but a text is malformed. */
function member(edit: JsonObject, name: keyof LocatedEdit): string {
  const value = edit[name] ?? "";
  if (typeof value !== "string") throw badAnswer(`an edit's ${name} is not a text`);
  return value;
}

/** Models often wrap JSON in a Markdown code block. */
function unfenced(text: string): string {
  const fenced = /^```[a-z]*\s*\n([\s\S]*?)\n?```$/u.exec(text);
  return fenced ? fenced[1]! : text;
}

/** The edits of the answer: malformed is a failure; an edit that is not in the text is dropped. */
function editsOf(text: string, window: string, log: Logger): LocatedEdit[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(unfenced(text));
  } catch {
    throw badAnswer("edits answer is not JSON");
  }
  if (!isObject(parsed) || !Array.isArray(parsed.edits)) {
    throw badAnswer("edits answer without an edits list");
  }
  if (parsed.edits.length > MAX_EDITS) throw badAnswer(`over ${MAX_EDITS} edits`);
  const edits = parsed.edits.map((edit: unknown) => {
    if (!isObject(edit)) throw badAnswer("an edit is not an object");
    return {
      anchor_before: member(edit, "anchor_before"),
      old_text: member(edit, "old_text"),
      new_text: member(edit, "new_text"),
    };
  });
  const kept = edits.filter(
    (e) =>
      (e.old_text || e.new_text) &&
      (e.old_text
        ? window.includes(e.anchor_before + e.old_text)
        : e.anchor_before !== "" && window.includes(e.anchor_before)),
  );
  if (kept.length < edits.length) {
    log.info(`ai: ${edits.length - kept.length} proposed edit(s) dropped, not found in the text`);
  }
  return kept;
}

/**
 * The assistant and the titles by a chat model the user runs, through the OpenAI-compatible
 * `/v1/chat/completions`. A model that is down, too slow, or whose answer is empty, cut or not
 * of the route's form fails the request with LLM_UNAVAILABLE, and the log says why.
 */
export function chatModelEngine(
  settings: ChatModelSettings,
  log: Logger,
): AssistantEngine & TitleEngine {
  const url = `${settings.url}/v1/chat/completions`;

  async function ask<T>(route: Route, message: string, check: (text: string) => T): Promise<T> {
    try {
      const answer = await postForJson({
        url,
        body: JSON.stringify({
          model: settings.model,
          temperature: 0,
          stream: false,
          messages: [
            { role: "system", content: PROMPTS[route] },
            { role: "user", content: message },
          ],
        }),
        headers: { "Content-Type": "application/json", ...settings.apiKey?.bearer() },
        timeoutMs: settings.timeoutMs,
        maxAnswerBytes: MAX_ANSWER_BYTES,
      });
      const choices = isObject(answer) ? answer.choices : undefined;
      const choice: unknown = Array.isArray(choices) ? choices[0] : undefined;
      if (!isObject(choice) || !isObject(choice.message)) {
        throw badAnswer("answer without a choice");
      }
      if (choice.finish_reason === "length") throw badAnswer("answer cut at its length limit");
      const content = choice.message.content;
      if (typeof content !== "string") throw badAnswer("answer without a text content");
      const text = content.trim();
      if (!text) throw badAnswer("empty answer");
      return check(text);
    } catch (error) {
      if (!(error instanceof EngineCallFailed)) throw error;
      log.warn(`ai: chat model failed on ${route}: ${error.reason}`);
      throw new AssistantUnavailable(error.kind);
    }
  }

  return {
    async restructure({ transcript, document }) {
      if (document !== undefined) {
        return ask("rewrite", `CONSIGNE :\n${transcript.trim()}\n\nDOCUMENT :\n${document}`, asIs);
      }
      const observation = observationTranscript(transcript);
      // Nothing was said: there is nothing to write from, and the model must not be asked to.
      if (observation === "" || !transcript.trim()) return "";
      return observation === null
        ? ask("restructure", transcript.trim(), asIs)
        : ask("observation", transcript.trim(), asIs);
    },
    async edits({ window, instruction, caret }) {
      if (!window.trim()) return [];
      const message = `CONSIGNE :\n${instruction.trim()}${caretLine(window, caret)}\n\nTEXTE :\n${window}`;
      return ask("edits", message, (text) => editsOf(text, window, log));
    },
    async title(body) {
      return body.trim() ? ask("title", body.trim(), oneLine) : "";
    },
  };
}
