import type { RecognizerSettings } from "../config.js";
import { isObject } from "../http/fields.js";
import { badAnswer, EngineCallFailed, postForJson } from "../http/outbound.js";
import type { Logger } from "../log.js";
import { TranscriptionFailed, type RecognitionEngine } from "./engine.js";
import { TRANSCRIPTION_FAILURES } from "./texts.js";
import { wavFile } from "./wav.js";

/** What the dictation shows while the recogniser works: it sends no partial text of its own. */
export const RECOGNIZER_PROGRESS = "Transcription en cours…";

/** A transcript is text: a recording of ten minutes gives some ten thousand characters. */
const MAX_ANSWER_BYTES = 1024 * 1024;
/**
 * The client gives a transcription up after 90 s without news; a long recording may take the
 * recogniser longer than that.
 */
const PROGRESS_EVERY_MS = 30_000;

const PATHS = { "whisper-cpp": "/inference", openai: "/v1/audio/transcriptions" } as const;

/**
 * Recognition by a server the user runs (the whisper.cpp server, or any server of the OpenAI
 * transcription form): the whole recording goes in one request, as a WAV in French. A server
 * that is down, too slow or answers anything but a text fails the transcription, and the log
 * says why; no text is ever made up.
 */
export function recognizerEngine(
  settings: RecognizerSettings,
  log: Logger,
  progressEveryMs = PROGRESS_EVERY_MS,
): RecognitionEngine {
  const url = settings.url + PATHS[settings.api];
  return {
    async transcribe(request, onProgress) {
      onProgress(RECOGNIZER_PROGRESS);
      const heartbeat = setInterval(() => onProgress(RECOGNIZER_PROGRESS), progressEveryMs);
      try {
        const form = new FormData();
        // The dictation socket keeps only 16 kHz mono 16-bit audio: what the recognisers want.
        const wav = wavFile(request.pcm, request.sampleRate, 1);
        form.append("file", new Blob([wav], { type: "audio/wav" }), "dictee.wav");
        if (settings.api === "openai") form.append("model", settings.model);
        form.append("language", "fr");
        form.append("response_format", "json");
        const answer = await postForJson({
          url,
          body: form,
          headers: settings.apiKey?.bearer(),
          timeoutMs: settings.timeoutMs,
          maxAnswerBytes: MAX_ANSWER_BYTES,
        });
        if (!isObject(answer) || typeof answer.text !== "string") {
          throw badAnswer("answer without a text member");
        }
        // An empty text is the recogniser's answer for silence, not a failure.
        const text = answer.text.trim();
        return { rawText: text, processedText: text };
      } catch (error) {
        if (!(error instanceof EngineCallFailed)) throw error;
        log.warn(`voice: recogniser failed on ${request.sessionId}: ${error.reason}`);
        throw new TranscriptionFailed(
          error.kind === "timeout" ? TRANSCRIPTION_FAILURES.timeout : TRANSCRIPTION_FAILURES.engine,
        );
      } finally {
        clearInterval(heartbeat);
      }
    },
  };
}
