import { FeatureFlags, isDesktopShell } from "../../shared/platform";
import { toast } from "../../shared/ui";
import { correctionApi } from "../../workspace";
import type { CaretWindowRead, ObserverPorts } from "./learner";

export const LEARNER_TOAST_TITLE = "Dictionnaire";

export const learnedDescription = (wrong: string, correct: string) =>
  `« ${wrong} » → « ${correct} »`;

/** A caret window as the native side answers it; anything else is no read. */
export function caretWindowOf(answer: unknown): CaretWindowRead {
  if (typeof answer !== "object" || answer === null) throw new Error("AX_TEXT_UNAVAILABLE");
  const fields = answer as Record<string, unknown>;
  const offset = fields.caretOffset;
  return {
    windowText: typeof fields.windowText === "string" ? fields.windowText : "",
    caretOffset: typeof offset === "number" && Number.isFinite(offset) ? offset : 0,
    target: typeof fields.target === "string" ? fields.target : "",
  };
}

export function createObserverPorts(): ObserverPorts {
  return {
    readWindow: async () => {
      if (!isDesktopShell()) throw new Error("UNSUPPORTED_PLATFORM");
      const { invoke } = await import("../../shared/shell-client");
      return caretWindowOf(await invoke<unknown>("read_caret_window", {}));
    },
    record: (entry) => correctionApi.create(entry),
    remove: (id) => correctionApi.delete(id),
    notify: (pair) =>
      toast({
        title: LEARNER_TOAST_TITLE,
        description: learnedDescription(pair.wrongForm, pair.correctForm),
      }),
    isDesktop: () => isDesktopShell() && FeatureFlags.caretInjection,
    schedule: (run, ms) => setTimeout(run, ms),
    cancel: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    now: () => Date.now(),
  };
}
