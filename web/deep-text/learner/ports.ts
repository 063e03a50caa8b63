import { FeatureFlags, isDesktopShell } from "../../shared/platform";
import { toast } from "../../shared/ui";
import { correctionApi } from "../../workspace";
import { readCaretWindow } from "../commands";
import type { ObserverPorts } from "./learner";

export const LEARNER_TOAST_TITLE = "Dictionnaire";

export const learnedDescription = (wrong: string, correct: string) =>
  `« ${wrong} » → « ${correct} »`;

export function createObserverPorts(): ObserverPorts {
  return {
    readWindow: readCaretWindow,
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
