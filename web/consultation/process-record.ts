import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { dictationErrorMessage } from "../delivery";
import {
  ActivityStore,
  DictationStore,
  finishLiveAiActivity,
  getRecordingCoordinator,
  OccupancyPromptStore,
  retryAmbientKeptAudio,
  startFailureText,
} from "../dictation";
import { toast } from "../shared/ui";
import {
  historyClient,
  historyErrorText,
  invalidateRecordCache,
  linkRecordToDocument,
  useTemplates,
  useTextShortcuts,
  type HistoryEntry,
} from "../workspace";
import { pickAmbientModel, type AmbientModel, type TextShortcutPair } from "./models";
import { EmptyObservationError } from "./observation-client";
import { PROCESS_TEXTS as T } from "./process-record-texts";
import { createAmbientServices, observeFromKeptAudio, type AmbientServices } from "./services";
import { AmbientSessionStore } from "./session-store";
import { AMBIENT_TOASTS } from "./texts";

const KIND = "ambient_transcription";

export interface ProcessRecordJob {
  entry: HistoryEntry;
  activityId: string;
  documentId: string;
  model: AmbientModel;
  textShortcuts: readonly TextShortcutPair[];
  /** Tests pass their own; a new set otherwise. */
  services?: AmbientServices;
  transcribe?: (entry: HistoryEntry) => Promise<string>;
}

function destructive(title: string, description: string) {
  toast({ title, description, variant: "destructive" });
}

/** What the user reads when turning a record into an observation failed. */
export function processFailureText(error: unknown): string {
  const text =
    error instanceof EmptyObservationError
      ? error.message
      : historyErrorText(error, dictationErrorMessage(error, T.processFailed));
  return `${text} ${T.leftEmpty}`;
}

/**
 * A dictation record made into an ambient observation in the document just opened: its kept
 * audio transcribed again (its stored text once the audio is gone), the observation written
 * into the document, and the record linked to that document.
 */
export async function processRecordAsObservation(job: ProcessRecordJob): Promise<void> {
  const { entry } = job;
  const session = AmbientSessionStore.getState();
  const duration = entry.durationSeconds ?? 0;
  try {
    const result = await observeFromKeptAudio(job.services ?? createAmbientServices(), {
      recordId: entry.id,
      fallbackTranscript: entry.rawTranscript || entry.finalText,
      model: job.model,
      textShortcuts: job.textShortcuts,
      language: entry.language,
      durationSec: duration,
      transcribe: () => (job.transcribe ?? retryAmbientKeptAudio)(entry),
      onTranscript: (transcript) =>
        AmbientSessionStore.getState().beginGenerating(transcript, duration),
      onPersistError: () =>
        destructive(AMBIENT_TOASTS.notSaved.title, AMBIENT_TOASTS.notSaved.description),
    });
    await finishLiveAiActivity(result.observationText, entry.id);
    try {
      await historyClient.linkHistoryToDocument(entry.id, job.documentId);
      linkRecordToDocument(entry.id, {
        documentId: job.documentId,
        documentTitle: "",
        activityId: job.activityId,
        kind: KIND,
        summary: "",
        createdAt: entry.createdAt,
      });
    } catch {
      destructive(T.linkFailedTitle, T.linkFailed);
    }
    AmbientSessionStore.getState().setSuccess({
      observationText: result.observationText,
      recordId: entry.id,
      clipboardCopiedAt: null,
    });
    invalidateRecordCache(entry.id);
    AmbientSessionStore.getState().bumpHistoryVersion();
    DictationStore.getState().bumpHistoryVersion();
    if (result.source === "transcript-fallback") {
      toast({ title: T.fallbackTitle, description: T.fallback });
    }
  } catch (error) {
    const text = processFailureText(error);
    session.setError(text);
    await getRecordingCoordinator()
      .stop(job.activityId)
      .catch(() => undefined);
    ActivityStore.getState().failLiveActivity(T.interrupted);
    destructive(T.failed, text);
  }
}

// One run at a time for the whole page, whichever view asked.
let running = false;

export interface ProcessRecordView {
  process: (entry: HistoryEntry, options?: { stealOccupancy?: boolean }) => Promise<void>;
  processing: boolean;
  error: string | null;
}

/** "Traiter en mode assistant" of a dictation record. */
export function useProcessRecordAsObservation(): ProcessRecordView {
  const navigate = useNavigate();
  const { templates } = useTemplates();
  const { shortcuts } = useTextShortcuts();
  const [processing, setProcessing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const lists = useRef({ templates, shortcuts });
  useEffect(() => {
    lists.current = { templates, shortcuts };
  }, [templates, shortcuts]);

  const process = useCallback(
    async function run(
      entry: HistoryEntry,
      options: { stealOccupancy?: boolean } = {},
    ): Promise<void> {
      if (running) return;
      running = true;
      setProcessing(true);
      setError(null);
      const fail = (title: string, text: string) => {
        setError(text);
        destructive(title, text);
      };
      try {
        const started = await getRecordingCoordinator().startInApp("consultation", {
          seedText: "",
          stealOccupancy: options.stealOccupancy ?? false,
        });
        if (started.status === "occupancy-conflict") {
          OccupancyPromptStore.getState().requestSteal(started.occupant, () => {
            void run(entry, { stealOccupancy: true });
          });
          return;
        }
        if (started.status !== "started" || !started.documentId) {
          fail(
            T.unavailable,
            startFailureText(started.status === "started" ? "already-recording" : started.status),
          );
          return;
        }
        const session = AmbientSessionStore.getState();
        session.resetToIdle();
        session.beginGenerating("", entry.durationSeconds ?? 0);
        ActivityStore.getState().startLiveActivity(KIND, started.activityId);
        void navigate(`/documents/${started.documentId}`, {
          state: { activityId: started.activityId, railTab: "consultation" },
        });
        const { templates: list, shortcuts: pairs } = lists.current;
        await processRecordAsObservation({
          entry,
          activityId: started.activityId,
          documentId: started.documentId,
          model: pickAmbientModel(null, list),
          textShortcuts: pairs.map((s) => ({ trigger: s.name, expansion: s.content })),
        });
      } catch (failure) {
        fail(T.failed, historyErrorText(failure, T.createFailed));
      } finally {
        running = false;
        setProcessing(false);
      }
    },
    [navigate],
  );

  return { process, processing, error };
}
