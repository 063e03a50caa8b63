// What the other features use of the dictation. What only web/app wires is in wiring.ts.
export { finishCapturePipeline, startCapturePipeline, type PipelineLink } from "./capture-pipeline";
export { serviceSocketUrl, getDeviceInstanceId } from "./socket-url";
export { LINK_TEXTS } from "./texts";
export {
  TranscriptionLink,
  type ConnectionStatus,
  type LinkCallbacks,
  type LinkConnectOptions,
  type LinkSocket,
  type PeerEvent,
  type PeerPresenceEvent,
  type SessionSupersededEvent,
} from "./transcription-link";
export { DictationStore, isAiRecordKind, useDictationStore } from "./dictation-store";
export {
  ShortcutFailureStore,
  ShortcutRecorderStore,
  useShortcutFailureStore,
  useShortcutRecorderStore,
  type GlobalShortcutAction,
} from "./shortcuts";
export { playDeliveredSound } from "./sounds";
export {
  activityTexts,
  currentWorkstation,
  type Activity,
  type ActivityMode,
  type ActivityStatus,
  type ActivitySurface,
} from "./activity";
export { OccupancyClient, type OccupancyClaim } from "./occupancy";
export { OccupancyPromptStore } from "./occupancy-prompt";
export {
  getRecordingCoordinator,
  railTabForMode,
  setRecordingCoordinator,
  startFailureText,
  type RecordingCoordinator,
  type StartActivityResult,
} from "./recording-coordinator";
export { useInAppControlsDisabled, useStartSession } from "./coordinator-hooks";
export { mainTextInjector } from "./dictation-controller";
export { currentOverlayState, emitOverlayLevel, syncOverlay } from "./overlay";
export { applyLivePartial, finishLiveAiActivity, finishLiveDictation } from "./live-activity";
export {
  ActivityStore,
  LIVE_ACTIVITY_SUMMARY,
  summaryOf,
  useActivityStore,
  type ActivitySummary,
} from "./activity-list";
export { DICTATION_MODE_META, DictationModeSwitch, MicOrb, type OrbState } from "./controls";
export {
  getOpenDocumentHandle,
  insertObservation,
  isBlankText,
  onObservationOutcome,
  queuePendingObservation,
  runNewDictationHandler,
  setOpenDocumentHandle,
  type ObservationOutcome,
  type OpenDocumentHandle,
} from "./open-document";
export { onGeneratedTitle, requestAutoTitle } from "./auto-title";
export { AssistantOutputRejectedError, toAssistantRejection } from "./assistant-client";
export { persistHistoryText } from "./text-finishing";
export { AssistantSessionStore, useAssistantSessionStore, useOrbState } from "./assistant-session";
export { DocumentToolRail, type RailTab } from "./panels/document-tool-rail";
export { DocumentDictationDock } from "./panels/document-dictation-dock";
export { MobileOrbButton } from "./panels/mobile-orb-button";
export type { DictationControlProps, OrbActions } from "./panels/orb-actions";
export {
  HOME_PANEL_TEXTS,
  PANEL_TEXTS,
  RECENT_LISTS,
  recentListOfMode,
  type RecentListSpec,
  type WorkspaceTab,
} from "./panels/texts";
export { HomeWorkspaceTabs, WorkspaceTabs } from "./panels/workspace-tabs";
export { ModePreview } from "./panels/mode-preview";
export { useOrbFloat } from "./panels/orb-float";
export { useElapsedSeconds, useListeningClock } from "./panels/clock";
// Retranscription of kept audio.
export { AudioExpiredError, isAudioExpired, retryAmbientKeptAudio } from "./retranscription";
export { useRetryTranscription } from "./retry-transcription";
// The history views of the home page and of the document's panel.
export {
  RecentActivityList,
  RecentHistorySection,
  useOpenAuth,
  useRetryAndReload,
} from "./history-views/recent-activity-list";
export { ActivityAudio } from "./history-views/activity-rail";
export { replayRecordIntoDocument } from "./replay-record";
