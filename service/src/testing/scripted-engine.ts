import type { AssistantEngine } from "../ai/engine.js";
import {
  TranscriptionAborted,
  TranscriptionFailed,
  type RecognitionEngine,
} from "../voice/engine.js";
import type { TestControls } from "./controls.js";

/** In test mode: the scripted outcome of a recording when a test gave one, else the fallback. */
export function scriptedEngine(
  controls: TestControls,
  fallback: RecognitionEngine,
): RecognitionEngine {
  return {
    async transcribe(request, onProgress) {
      const script = controls.takeScript(request.sessionId);
      if (!script) return fallback.transcribe(request, onProgress);
      // The delay is spread evenly before each partial text and before the outcome.
      const step = script.delayMs / (script.partials.length + 1);
      for (const partial of script.partials) {
        if (step > 0) await controls.wait(step);
        onProgress(partial);
      }
      if (step > 0) await controls.wait(step);
      if (script.fail) {
        throw new TranscriptionFailed(
          script.fail.errorMessage ?? "Échec de la reconnaissance vocale",
          script.fail.partialText,
        );
      }
      if (script.abort) throw new TranscriptionAborted(script.abort.partialText);
      const text = script.text ?? "";
      return { rawText: script.rawText ?? text, processedText: text };
    },
  };
}

/** In test mode: the assistant's scripted answers first, then the fallback engine. */
export function scriptedAssistant(
  controls: TestControls,
  fallback: AssistantEngine,
): AssistantEngine {
  return {
    async restructure(request) {
      const answer = controls.takeAiAnswer("ai.restructure");
      return answer ? (answer.text ?? "") : fallback.restructure(request);
    },
    async edits(request) {
      const answer = controls.takeAiAnswer("ai.edits");
      return answer ? (answer.edits ?? []) : fallback.edits(request);
    },
  };
}
