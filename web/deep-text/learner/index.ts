import type { EditInput } from "../../workspace";
import { CorrectionLearner } from "./learner";
import { createObserverPorts } from "./ports";

export {
  CorrectionLearner,
  OBSERVER_CONTEXT_CHARS,
  OBSERVER_MAX_MS,
  OBSERVER_POLL_MS,
  OBSERVER_SETTLE_MS,
  type CaretWindowRead,
  type ObserverPorts,
} from "./learner";
export { createObserverPorts } from "./ports";
export {
  bestWordWindow,
  extractCorrections,
  foldWord,
  isPlausibleCorrection,
  levenshtein,
  locateObservedSpan,
  phoneticKey,
  similarity,
  soundsAlike,
  type CorrectionPair,
} from "./text";

// One learner for the page: what it has learned lives as long as the page.
let learner: CorrectionLearner | null = null;
const pageLearner = () => (learner ??= new CorrectionLearner(createObserverPorts()));

export const observeInsertedText = (text: string) => pageLearner().observeInsertedText(text);
export const learnFromAppliedEdits = (edits: EditInput[]) =>
  pageLearner().learnFromAppliedEdits(edits);
export const stopInsertionObserver = () => pageLearner().stopInsertionObserver();
export const learnCorrection = (pair: { wrongForm: string; correctForm: string }) =>
  pageLearner().learnCorrection(pair);
