import { assistFailureDetails, classifyAssistFailure } from "../delivery";
import type { DictationMode } from "../shared/settings";
import { toast } from "../shared/ui";
import {
  linkRecordToDocument,
  locateEdit,
  modeToRecordKind,
  type DocumentRecordKind,
  type EditInput,
} from "../workspace";
import { summaryOf } from "./activity-list";

/** What the open document page offers to dictations, the assistant and consultations. */
export interface OpenDocumentHandle {
  documentId: string;
  isEmpty?: () => boolean;
  getPlainText: () => string;
  append: (text: string) => void;
  fill: (text: string) => void;
  insertAtCaret: (text: string) => void;
  setLivePartial: (text: string | null) => void;
  proposeDiffs: (edits: EditInput[], label: string) => void;
  insertObservation: (text: string) => void;
  startLiveActivity: (kind: DocumentRecordKind, activityId?: string) => void;
  completeLiveActivity: (summary: string, historyRecordId?: string | null) => void;
  failLiveActivity: (message: string) => void;
}

export interface EditProposal {
  edits: EditInput[];
  origin: "edits" | "empty" | "guard-rejected";
}

/** The assistant's two document operations used here. */
export interface AssistantClient {
  proposeEdits: (
    context: { window: string; caret?: number },
    instruction: string,
  ) => Promise<EditProposal>;
  editDocument: (documentText: string, instruction: string, recordId?: string) => Promise<string>;
}

export const OPEN_DOCUMENT_TEXTS = {
  guardLog: "[orvane] modification refusée par le garde-fou de sortie, aucun repli",
  guardTitle: "Modification refusée",
  guardText:
    "La proposition a été bloquée par le contrôle de sécurité : le document est resté inchangé. Reformulez votre consigne.",
  authLog: "[orvane] modification ciblée en échec, aucun repli",
  rewriteLog: "[orvane] repli en réécriture complète",
  rewriteFailedLog: "[orvane] repli en réécriture complète en échec",
  rewriteTitle: "Proposition recalculée sur tout le document",
  rewriteAfterEmpty:
    "Aucune modification ciblée n’a pu être déterminée : relisez bien toute la proposition avant de valider.",
  rewriteAfterFailure:
    "La modification ciblée a échoué : relisez bien toute la proposition avant de valider.",
  missingLog: "[orvane] édits non localisés dans le document",
  missingTitle: "Modification non appliquée : passage introuvable",
  missingAll:
    "Le passage à modifier n’a pas été retrouvé dans le document : rien n’a été changé. Reformulez en citant le passage.",
  missingSome: (missing: number, total: number) =>
    `${missing} modification${missing > 1 ? "s" : ""} sur ${total} concerne un passage introuvable et n’est pas proposée.`,
  consultationLabel: "Consultation ambiante",
  observationSummary: "Observation",
} as const;

// ---- registry ----

let openHandle: OpenDocumentHandle | null = null;
const handleListeners = new Set<(handle: OpenDocumentHandle | null) => void>();

export function setOpenDocumentHandle(handle: OpenDocumentHandle | null): void {
  openHandle = handle;
  for (const listener of [...handleListeners]) listener(handle);
}

export function getOpenDocumentHandle(): OpenDocumentHandle | null {
  return openHandle;
}

export function onOpenDocumentHandleChange(
  listener: (handle: OpenDocumentHandle | null) => void,
): () => void {
  handleListeners.add(listener);
  return () => handleListeners.delete(listener);
}

// ---- assistant ----

const NO_ASSISTANT: AssistantClient = {
  proposeEdits: async () => ({ edits: [], origin: "empty" }),
  editDocument: async (documentText) => documentText,
};
let assistant: AssistantClient = NO_ASSISTANT;

/** The assistant client used for instructions on a document (none: nothing is proposed). */
export function setDocumentAssistantClient(client: AssistantClient | null): void {
  assistant = client ?? NO_ASSISTANT;
}

export function isBlankText(text: string | null | undefined): boolean {
  return (text ?? "").replace(/\u00A0/g, " ").trim() === "";
}

export type DeliveryPlan = "append" | "fill" | "diffs";

export function deliveryPlan(input: { mode: DictationMode; documentEmpty: boolean }): DeliveryPlan {
  if (input.mode !== "assistant") return "append";
  return input.documentEmpty ? "fill" : "diffs";
}

function wholeTextEdit(oldText: string, newText: string): EditInput[] {
  return oldText === newText ? [] : [{ anchorBefore: "", oldText, newText }];
}

function failureToast(error: unknown): void {
  const details = assistFailureDetails(classifyAssistFailure(error));
  toast({ title: details.title, description: details.description, variant: "destructive" });
}

/** Located edits for an instruction; a full rewrite when no targeted edit could be found. */
export async function proposeDocumentEdits(
  instruction: string,
  documentText: string,
  client: AssistantClient = assistant,
): Promise<EditInput[]> {
  let afterFailure = false;
  try {
    const proposal = await client.proposeEdits({ window: documentText }, instruction);
    if (proposal.edits.length > 0) return proposal.edits;
    if (proposal.origin === "guard-rejected") {
      console.warn(OPEN_DOCUMENT_TEXTS.guardLog);
      toast({
        title: OPEN_DOCUMENT_TEXTS.guardTitle,
        description: OPEN_DOCUMENT_TEXTS.guardText,
        variant: "destructive",
      });
      return [];
    }
  } catch (error) {
    const kind = classifyAssistFailure(error);
    if (kind === "auth" || kind === "auth-unavailable") {
      console.warn(OPEN_DOCUMENT_TEXTS.authLog);
      failureToast(error);
      return [];
    }
    afterFailure = true;
  }
  console.warn(OPEN_DOCUMENT_TEXTS.rewriteLog);
  try {
    const answer = await client.editDocument(documentText, instruction);
    if (isBlankText(answer) || answer.trim() === documentText.trim()) return [];
    toast({
      title: OPEN_DOCUMENT_TEXTS.rewriteTitle,
      description: afterFailure
        ? OPEN_DOCUMENT_TEXTS.rewriteAfterFailure
        : OPEN_DOCUMENT_TEXTS.rewriteAfterEmpty,
    });
    return wholeTextEdit(documentText, answer);
  } catch (error) {
    console.warn(OPEN_DOCUMENT_TEXTS.rewriteFailedLog);
    failureToast(error);
    return [];
  }
}

/** Offers the edits found in the open text; says how many could not be found. */
export function proposeLocatedEdits(
  handle: OpenDocumentHandle,
  edits: EditInput[],
  label: string,
): boolean {
  const text = handle.getPlainText();
  const found = edits.filter((edit) => locateEdit(text, edit) !== null);
  const missing = edits.length - found.length;
  if (missing > 0) {
    console.warn(OPEN_DOCUMENT_TEXTS.missingLog);
    toast({
      title: OPEN_DOCUMENT_TEXTS.missingTitle,
      description:
        found.length === 0
          ? OPEN_DOCUMENT_TEXTS.missingAll
          : OPEN_DOCUMENT_TEXTS.missingSome(missing, edits.length),
      variant: "destructive",
    });
  }
  if (found.length === 0) return false;
  handle.proposeDiffs(found, label);
  return true;
}

async function linkToHandle(
  handle: OpenDocumentHandle,
  recordId: string | null | undefined,
  kind: DocumentRecordKind,
  summary: string,
): Promise<void> {
  if (!recordId) return;
  await linkRecordToDocument(recordId, {
    documentId: handle.documentId,
    documentTitle: "",
    kind,
    summary,
  }).catch(() => undefined);
}

export interface OpenDocumentDelivery {
  startedOutOfApp: boolean;
  mode: DictationMode;
  rawText: string;
  delta?: string | null;
  document?: string | null;
  recordId?: string | null;
}

/** A dictation started in the application ends in the open document, when there is one. */
export async function deliverToOpenDocument(delivery: OpenDocumentDelivery): Promise<boolean> {
  const handle = openHandle;
  if (delivery.startedOutOfApp || !handle) return false;
  handle.setLivePartial(null);
  const transcript = delivery.rawText.trim();
  const plan = deliveryPlan({
    mode: delivery.mode,
    documentEmpty: isBlankText(handle.getPlainText()),
  });
  const kind = modeToRecordKind(delivery.mode);
  if (plan === "diffs") {
    try {
      const edits = await proposeDocumentEdits(transcript, handle.getPlainText());
      proposeLocatedEdits(handle, edits, transcript);
    } catch {
      // The failure was reported where it happened; the document stays as it was.
    }
    handle.completeLiveActivity(transcript, delivery.recordId);
    await linkToHandle(handle, delivery.recordId, kind, summaryOf(transcript));
    return true;
  }
  const text = (delivery.delta || delivery.document || delivery.rawText).trim();
  if (plan === "fill") handle.fill(text);
  else handle.append(text);
  handle.completeLiveActivity(text || transcript, delivery.recordId);
  await linkToHandle(handle, delivery.recordId, kind, summaryOf(text || transcript));
  return true;
}

/** One edit replacing the baseline by the text, offered for review. */
export function proposeWholeTextDiff(text: string, label: string, baselineText: string): boolean {
  const handle = openHandle;
  if (!handle || isBlankText(text)) return false;
  const edits = wholeTextEdit(baselineText, text.trim());
  if (edits.length === 0) return false;
  handle.proposeDiffs(edits, label);
  return true;
}

export async function proposeEditsForOpenDocument(
  instruction: string,
  documentText?: string,
): Promise<boolean> {
  const handle = openHandle;
  const text = documentText ?? handle?.getPlainText() ?? "";
  if (!handle || isBlankText(instruction) || isBlankText(text)) return false;
  try {
    const edits = await proposeDocumentEdits(instruction, text);
    return proposeLocatedEdits(handle, edits, instruction);
  } catch {
    return false;
  }
}

// ---- observations of an ambient consultation ----

export interface PendingObservation {
  observationText: string;
  recordId: string | null;
}

/** What became of an observation in the open document: it filled it, or it is proposed there. */
export type ObservationOutcome = "inserted" | "proposed";
type OutcomeListener = (outcome: ObservationOutcome) => void;
const outcomeListeners = new Set<OutcomeListener>();

/** Listens to the outcome of each observation the open document receives; answers the removal. */
export function onObservationOutcome(listener: OutcomeListener): () => void {
  outcomeListeners.add(listener);
  return () => outcomeListeners.delete(listener);
}

export function reportObservationOutcome(outcome: ObservationOutcome): void {
  for (const listener of [...outcomeListeners]) listener(outcome);
}

let pendingObservation: PendingObservation | null = null;
let newDictationAction: (() => Promise<void> | void) | null = null;

export async function insertObservation(text: string, recordId?: string | null): Promise<boolean> {
  const handle = openHandle;
  if (!handle) return false;
  handle.setLivePartial(null);
  const current = handle.getPlainText();
  let proposed = false;
  if (isBlankText(current)) handle.fill(text);
  else proposed = proposeWholeTextDiff(text, OPEN_DOCUMENT_TEXTS.consultationLabel, current);
  const summary = summaryOf(text) || OPEN_DOCUMENT_TEXTS.observationSummary;
  handle.completeLiveActivity(summary, recordId);
  await linkToHandle(handle, recordId, "ambient_transcription", summary);
  reportObservationOutcome(proposed ? "proposed" : "inserted");
  return true;
}

export function queuePendingObservation(text: string, recordId?: string | null): void {
  pendingObservation = { observationText: text, recordId: recordId ?? null };
}

export function getPendingObservation(): PendingObservation | null {
  return pendingObservation;
}

export async function deliverOrQueueObservation(
  text: string,
  recordId?: string | null,
): Promise<boolean> {
  if (await insertObservation(text, recordId)) return true;
  queuePendingObservation(text, recordId);
  return false;
}

/** Inserts the waiting observation into the open document; whether it was. */
export async function flushPendingObservation(): Promise<boolean> {
  const pending = pendingObservation;
  if (!pending || !openHandle) return false;
  pendingObservation = null;
  return insertObservation(pending.observationText, pending.recordId);
}

export function setNewDictationHandler(action: (() => Promise<void> | void) | null): void {
  newDictationAction = action;
}

/** Opens a document for what nothing could receive (the main window's action). */
export async function runNewDictationHandler(): Promise<void> {
  await newDictationAction?.();
}
