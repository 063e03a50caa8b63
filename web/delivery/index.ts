// Delivery of dictated text out of the page: into the focused application inside the desktop
// shell, onto the clipboard in a browser; and whether the main window counts as focused.
export {
  ClipboardTextInjector,
  createTextInjector,
  NativeTextInjector,
  type TextInjector,
} from "./injector";
export { FOCUS_GRACE_MS, isAppFocused, startWindowFocusTracking } from "./focus";
export { deliveryNotice, type DeliveryNotice } from "./notice";
export { ACCESSIBILITY_DENIED, DELIVERY_LOG, DELIVERY_TEXTS } from "./texts";
export {
  assistFailureDetails,
  assistFailureOverlayText,
  classifyAssistFailure,
  CLIPBOARD_ERROR_PREFIX,
  dictationErrorMessage,
  LLM_UNAVAILABLE,
  LLM_UNAVAILABLE_DICTATION_TEXT,
  LLM_UNAVAILABLE_STATUSES,
  OUTPUT_REJECTED,
  OUTPUT_REJECTED_ERROR_NAME,
  TRACKING_UNSUPPORTED,
  UNSUPPORTED_PLATFORM,
  type AssistFailureDetails,
  type AssistFailureKind,
} from "./failures";
export {
  DEEP_TEXT_CONFIRM_MODE_OPTIONS,
  DEEP_TEXT_ISSUE_LABELS,
  DEEP_TEXT_JOURNAL_KEY,
  DeepTextDiagnosticsStore,
  issueLabel,
  MAX_JOURNAL_EVENTS,
  recordDeepTextIssue,
  setJournalClock,
  useDeepTextDiagnosticsStore,
  type DeepTextDiagnosticsState,
  type JournalEvent,
} from "./deep-text-journal";
export { DeepTextConfirmModeChoice, DeepTextDiagnosticsPanel } from "./deep-text-journal-panel";
