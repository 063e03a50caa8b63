export {
  buildFeedbackReport,
  FEEDBACK_REPORT_PATH,
  feedbackInterface,
  postFeedbackReport,
  sendFeedback,
  type FeedbackInput,
  type FeedbackInterface,
  type FeedbackReport,
} from "./send-feedback";
export {
  FEEDBACK_FIELD_TEXTS,
  FEEDBACK_TYPE_CARDS,
  FEEDBACK_TYPES,
  type FeedbackType,
  type FeedbackTypeCard,
  type FeedbackTypeEntry,
} from "./texts";
export {
  FeedbackDialogStore,
  useFeedbackDialogStore,
  type FeedbackDialogState,
} from "./feedback-dialog-store";
export { FeedbackButton } from "./feedback-button";
export { FeedbackDialog } from "./feedback-dialog";
export { FeedbackPane, type FeedbackPaneProps, type FeedbackPaneSurface } from "./feedback-pane";
