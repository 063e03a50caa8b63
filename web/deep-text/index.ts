// Voice edits of another application's text: recognising an instruction, capturing the text,
// one edit cycle, its preview and confirmation.
export { emitConfirmDecision, onConfirmBus, type ConfirmDecision } from "./confirm-bus";
export {
  extractCorrections,
  learnFromAppliedEdits,
  observeInsertedText,
  stopInsertionObserver,
} from "./learner/index";
export {
  foldAccents,
  isEditInstruction,
  normalizeInstruction,
  parseSpokenMode,
  stripLeadingFillers,
} from "./analysis";
export {
  applyTextEdits,
  readCaretWindow,
  readSelectionClipboard,
  setDeepTextCommands,
  type ApplyEditsReport,
  type CaretWindow,
  type CommandCall,
  type SelectionCopy,
  type SkippedEdit,
} from "./commands";
export {
  CAPTURE_TTL_MS,
  captureSelection,
  captureTargetText,
  errorText,
  isCaptureExpired,
  type CaptureFailure,
  type CaptureResult,
  type CapturedContext,
} from "./capture";
export {
  runDeepTextEdit,
  type ConfirmEdits,
  type DeepTextEditOptions,
  type DeepTextOutcome,
  type EditProposer,
} from "./edit-cycle";
export {
  captureFailureOverlayText,
  captureFailureToast,
  DEEP_TEXT_LOG,
  deepTextOutcomeToast,
  deepTextOverlaySummary,
  loginRequiredNotice,
  type DeepTextStatus,
  type DeepTextToast,
} from "./texts";
export {
  armConfirmShortcuts,
  armVoiceConfirm,
  awaitConfirmDecision,
  CANCEL_WORDS,
  combinationKey,
  CONFIRM_TIMEOUT_MS,
  CONFIRM_WORDS,
  createAbandonListening,
  DISARM_WAIT_MS,
  parseVoiceDecision,
  runEditConfirmation,
  type ConfirmPorts,
  type ConfirmShortcutOptions,
  type ListeningPipeline,
  type ShortcutFacility,
} from "./confirmation";
export {
  buildEditPreview,
  MAX_PREVIEW_EDITS,
  PREVIEW_CONTEXT_CHARS,
  summarizeEdits,
  truncateOneLine,
} from "./preview";
