import type { ServiceConfig } from "../config.js";
import type { Logger } from "../log.js";
import { TranscriptionAborted, TranscriptionFailed, type RecognitionEngine } from "./engine.js";
import type { RecordKind, RecordingSession, RecordingStore } from "./recordings.js";
import { TRANSCRIPTION_FAILURES } from "./texts.js";

/** Who hears how one transcription goes: the dictation socket, or nobody for a retry. */
export interface TranscriptionListener {
  progress?(partialText: string): void;
  completed?(rawText: string, processedText: string): void;
  aborted?(partialText: string): void;
  failed?(message: string, partialText: string): void;
}

/**
 * Runs the recogniser on a session's kept audio and stores the outcome in its record. One
 * transcription per session at a time, whether it came from the socket or from a retry.
 */
export class Transcriber {
  private readonly running = new Set<string>();
  /** The account's own finishing of a transcript (its dictionary); the text as it is by default. */
  finishText: (owner: string, rawText: string, processedText: string) => string = (
    _owner,
    _raw,
    processedText,
  ) => processedText;

  constructor(
    private readonly recordings: RecordingStore,
    private readonly engine: RecognitionEngine,
    private readonly log: Logger,
    private readonly config: ServiceConfig,
  ) {}

  isRunning(sessionId: string): boolean {
    return this.running.has(sessionId);
  }

  /** Starts the run in the background; the caller has checked `isRunning` and the audio. */
  start(
    session: RecordingSession,
    mode: RecordKind,
    pcm: Buffer,
    recordId: string,
    listener: TranscriptionListener = {},
  ): void {
    this.running.add(session.id);
    void this.run(session, mode, pcm, recordId, listener)
      .catch((err: unknown) => {
        this.log.error(`voice: transcription of ${session.id} lost (${(err as Error).name})`);
      })
      .finally(() => this.running.delete(session.id));
  }

  /** The record keeps the outcome even when nobody listens any more. */
  private async run(
    session: RecordingSession,
    mode: RecordKind,
    pcm: Buffer,
    recordId: string,
    listener: TranscriptionListener,
  ): Promise<void> {
    const { recordings, engine, log, config } = this;
    // An engine that never answers must not hold the session (and its record) for good; what
    // it says after the limit is dropped.
    let over = false;
    let timer: NodeJS.Timeout | undefined;
    const limit = new Promise<never>((_, reject) => {
      timer = setTimeout(
        () => reject(new TranscriptionFailed(TRANSCRIPTION_FAILURES.timeout)),
        config.transcriptionLimitS * 1000,
      );
      timer.unref();
    });
    try {
      const result = await Promise.race([
        engine.transcribe(
          { sessionId: session.id, mode, pcm, sampleRate: session.format.sampleRate },
          (partial) => {
            if (!over) listener.progress?.(partial);
          },
        ),
        limit,
      ]);
      const finalText = this.finishText(session.owner, result.rawText, result.processedText);
      recordings.finishRecord(recordId, "success", result.rawText, finalText);
      log.info(`voice: transcription of ${session.id} completed (record ${recordId})`);
      listener.completed?.(result.rawText, finalText);
    } catch (err) {
      if (err instanceof TranscriptionAborted) {
        recordings.finishRecord(recordId, "failed", err.partialText, err.partialText);
        log.info(`voice: transcription of ${session.id} aborted`);
        listener.aborted?.(err.partialText);
        return;
      }
      const known = err instanceof TranscriptionFailed;
      const partial = known ? err.partialText : "";
      recordings.finishRecord(recordId, "failed", partial, partial);
      log.warn(
        `voice: transcription of ${session.id} failed${known ? "" : ` (${(err as Error).name})`}`,
      );
      listener.failed?.(known ? err.message : TRANSCRIPTION_FAILURES.engine, partial);
    } finally {
      over = true;
      clearTimeout(timer);
    }
  }
}
