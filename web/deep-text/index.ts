export { emitConfirmDecision, onConfirmBus, type ConfirmDecision } from "./confirm-bus";
export {
  extractCorrections,
  learnFromAppliedEdits,
  observeInsertedText,
  stopInsertionObserver,
} from "./learner/index";
