export {
  finishCapturePipeline,
  startCapturePipeline,
  type CaptureStartOptions,
  type PipelineLink,
} from "./capture-pipeline";
export {
  LinkClosedError,
  ReconnectCancelledError,
  RecordingDiscardedError,
  ResumeRefusedError,
} from "./errors";
export {
  buildConnectUrl,
  DEVICE_INSTANCE_KEY,
  serviceSocketUrl,
  getDeviceInstanceId,
  voiceRecognitionSocketUrl,
  type ConnectCredentials,
} from "./socket-url";
export { LINK_LOG, LINK_TEXTS, RESUME_REFUSAL_CODES } from "./texts";
export {
  DEFAULT_MAX_UNACKED_AUDIO_BYTES,
  LINK_TIMING,
  TRANSCRIPTION_MODEL,
  TranscriptionLink,
  type ConnectionStatus,
  type LinkAccount,
  type LinkCallbacks,
  type LinkClock,
  type LinkConnectOptions,
  type LinkPhase,
  type LinkSocket,
  type PeerEvent,
  type PeerPresenceEvent,
  type RelayFields,
  type RecordKind,
  type SessionSupersededEvent,
  type SocketFactory,
  type TranscriptIncompleteReason,
  type TranscriptionLinkOptions,
} from "./transcription-link";
export {
  DictationStore,
  isAiRecordKind,
  isProcessingStatus,
  processingLabel,
  useDictationStore,
  type AssistantStage,
  type DictationState,
  type DictationStatus,
} from "./dictation-store";
export {
  PRESS_TIMING,
  PressMachine,
  pressMachineStep,
  type PressEffect,
  type PressEvent,
  type PressMachineOptions,
  type PressState,
} from "./press-machine";
export { usePushToTalk, type PushToTalk } from "./push-to-talk";
export {
  GLOBAL_SHORTCUT_LABELS,
  matchesShortcut,
  ShortcutFailureStore,
  ShortcutRecorderStore,
  toAccelerator,
  useShortcutFailureStore,
  useShortcutRecorderStore,
  type GlobalShortcutAction,
  type ShortcutKeyEvent,
  type ShortcutRecorderState,
} from "./shortcuts";
export {
  setGlobalShortcutFacility,
  useGlobalShortcuts,
  type GlobalShortcutFacility,
} from "./global-shortcuts";
export {
  playDeliveredSound,
  playErrorSound,
  playModeSwitchSound,
  playSound,
  playStartSound,
  playStopSound,
  preloadSounds,
  setSoundPlayer,
  SoundPlayer,
  SOUND_REPEAT_MS,
  type SoundName,
} from "./sounds";
export { DICTATION_LOG, DICTATION_TEXTS } from "./texts";
export {
  activityTexts,
  ActivityRepository,
  composeText,
  currentWorkstation,
  type Activity,
  type ActivityMode,
  type ActivityStatus,
  type ActivitySurface,
  type LiveTextPhase,
  type Workstation,
} from "./activity";
export {
  decideLocalClaim,
  LocalOccupancy,
  OccupancyClient,
  type ClaimResult,
  type OccupancyClaim,
} from "./occupancy";
export {
  OccupancyPromptStore,
  OccupancyStealDialog,
  useOccupancyPromptStore,
} from "./occupancy-prompt";
export { publishActivityEvent, type ActivityEvent } from "./activity-events";
export {
  buildRecordingCoordinator,
  getRecordingCoordinator,
  railTabForMode,
  setRecordingCoordinator,
  startFailureText,
  withActivityEvents,
  type CoordinatorDocuments,
  type RecordingCoordinator,
  type StartActivityResult,
} from "./recording-coordinator";
export { useActivity, useInAppControlsDisabled, useStartSession } from "./coordinator-hooks";
export { COORDINATOR_TEXTS, OCCUPANCY_CONFLICT_TEXT } from "./texts";
export {
  createOutOfAppDocument,
  DictationController,
  discardMainPipeline,
  finishMainPipeline,
  getDictationController,
  mainAudioCapture,
  mainTextInjector,
  mainEditConfirmation,
  mainTranscriptionLink,
  openActivityDocument,
  saveDeepTextEditSummary,
  setOpenActivityHandler,
  startMainPipeline,
  type ControllerDeps,
  type ControllerLink,
  type OpenActivityHandler,
} from "./dictation-controller";
export {
  applyLivePartial,
  ENDING_FAILURES,
  finishLiveAiActivity,
  finishLiveDictation,
} from "./live-activity";
export {
  ACTIVITY_KIND_LABELS,
  ActivityStore,
  LIVE_ACTIVITY_SUMMARY,
  summaryOf,
  useActivityStore,
  type ActivityItemStatus,
  type ActivityStoreState,
  type ActivitySummary,
  type EditInput,
  type PendingDiffs,
} from "./activity-list";
export {
  abandonAmbientActivity,
  AmbientController,
  deliverObservation,
  getAmbientController,
  isAmbientWidgetPage,
  notifyAmbient,
  setAmbientController,
  setAmbientWidgetBridge,
  useAmbientConsultation,
  type AmbientConsultation,
  type AmbientControllerDeps,
  type AmbientDelivery,
  type AmbientWidgetBridge,
} from "./ambient/controller";
export {
  AMBIENT_RECOVER_KEY,
  AmbientSessionStore,
  readAmbientRecovery,
  useAmbientSessionStore,
  type AmbientRecoveryRecord,
  type AmbientSessionData,
  type AmbientSessionState,
  type AmbientStatus,
  type InstructionFeedback,
} from "./ambient/session-store";
export {
  ambientModelOptions,
  EMPTY_AMBIENT_MODEL,
  pickAmbientModel,
  type AmbientModel,
  type AmbientModelOptions,
  type AmbientTemplate,
  type TextShortcutPair,
} from "./ambient/models";
export {
  buildObservationInstruction,
  createObservationClient,
  EmptyObservationError,
  OBSERVATION_LINES,
  type ObservationClient,
  type ObservationRequest,
} from "./ambient/observation-client";
export {
  AMBIENT_RETRY_DELAYS_MS,
  ambientTranscriptionWithRetry,
  copyToClipboard,
  createAmbientServices,
  discardAmbientListening,
  finishAmbientListening,
  generateAndSaveObservation,
  observeFromKeptAudio,
  refineAndSaveObservation,
  regenerateObservation,
  restartAmbientCapture,
  retryAmbientFromLink,
  startAmbientListening,
  type AmbientHistory,
  type AmbientLink,
  type AmbientResult,
  type AmbientServices,
  type KeptAudioSource,
} from "./ambient/services";
export { AMBIENT_LOG, AMBIENT_NOTICES, AMBIENT_TEXTS, AMBIENT_TOASTS } from "./ambient/texts";
export {
  AwaitingTranscriptLoader,
  DICTATION_MODE_META,
  DictationModeSwitch,
  MicOrb,
  type DictationModeSwitchProps,
  type MicOrbProps,
  type OrbState,
} from "./controls";
export { useScreenWakeLock } from "./wake-lock";
export {
  createDeepTextCapture,
  useDeepTextCapture,
  type DeepTextCapture,
  type DeepTextCaptureDeps,
} from "./deep-text-capture";
export {
  OBSERVATION_DELIVERY_TEXTS,
  useObservationDeliveryToDocument,
} from "./observation-delivery";
export { TRAY_TOGGLE_EVENT, useTrayToggle } from "./tray-toggle";
export {
  deliveryPlan,
  deliverOrQueueObservation,
  deliverToOpenDocument,
  flushPendingObservation,
  getOpenDocumentHandle,
  getPendingObservation,
  insertObservation,
  isBlankText,
  onOpenDocumentHandleChange,
  OPEN_DOCUMENT_TEXTS,
  proposeDocumentEdits,
  proposeEditsForOpenDocument,
  proposeLocatedEdits,
  proposeWholeTextDiff,
  queuePendingObservation,
  runNewDictationHandler,
  setDocumentAssistantClient,
  setNewDictationHandler,
  setOpenDocumentHandle,
  type AssistantClient,
  type DeliveryPlan,
  type EditProposal,
  type OpenDocumentDelivery,
  type OpenDocumentHandle,
  type PendingObservation,
} from "./open-document";
export {
  AutoTitler,
  generateTitleFromBody,
  getAutoTitler,
  MISSING_CHAT_ID,
  onGeneratedTitle,
  requestAutoTitle,
  type GeneratedTitle,
  type TitleRequest,
} from "./auto-title";
export {
  AssistantOutputRejectedError,
  createAssistantClient,
  isAssistantOutputRejectedError,
  editFromWire,
  mainAssistantClient,
  toAssistantRejection,
  type AssistantClient as AssistantServiceClient,
  type EditContext,
} from "./assistant-client";
export {
  assistantWarningText,
  finishDictationText,
  FINISHING_TEXTS,
  persistHistoryText,
  retryAssistantFormatting,
  retryRestructure,
  type AssistantWarning,
  type DictationOutcome,
  type RetryOutcome,
} from "./text-finishing";
export {
  AssistantSessionStore,
  orbStateOf,
  setAssistantStage,
  useAssistantSessionStore,
  useOrbState,
  type AssistantSession,
  type AssistantSessionState,
  type AssistantStageName,
} from "./assistant-session";
export {
  DocumentToolRail,
  type DocumentToolRailProps,
  type RailTab,
} from "./panels/document-tool-rail";
export {
  ConsultationStartButton,
  DocumentDictationDock,
  type ConsultationStatus,
  type DocumentDictationDockProps,
} from "./panels/document-dictation-dock";
export { MobileOrbButton, type MobileOrbButtonProps } from "./panels/mobile-orb-button";
export type { DictationControlProps, OrbActions } from "./panels/orb-actions";
export {
  dictationTabTexts,
  HOME_PANEL_TEXTS,
  liveCaption,
  PANEL_TEXTS,
  RECENT_LISTS,
  recentListOfMode,
  WORKSPACE_TABS,
  type DictationTabTexts,
  type RecentListSpec,
  type WorkspaceTab,
} from "./panels/texts";
export { HomeWorkspaceTabs, WorkspaceTabs, type WorkspaceTabsProps } from "./panels/workspace-tabs";
export { ModePreview, type ModePreviewProps } from "./panels/mode-preview";
export { ORB_FLOAT_CLASS, ORB_FLOAT_MS, useOrbFloat } from "./panels/orb-float";
export { MobileHomeWorkspace, type MobileHomeWorkspaceProps } from "./panels/mobile-home-workspace";
export {
  AmbientConsultationTab,
  AmbientHomePanel,
  AMBIENT_VIEW_TEXTS,
  AudioLevelBars,
  elapsedSeconds,
  formatClock,
  InstructionComposer,
  KeyCap,
  ModelSelect,
  Spinner,
  useElapsedSeconds,
  useListeningClock,
  type AmbientConsultationTabProps,
  type AmbientHomePanelProps,
  type AudioLevelBarsProps,
  type InstructionComposerProps,
  type ModelSelectProps,
} from "./ambient-views";
// Retranscription of kept audio.
export {
  AudioExpiredError,
  CACHED_AUDIO_TIMEOUT_TEXT,
  HISTORY_POLL_DELAYS,
  isAudioExpired,
  isRetryEndpointMissing,
  recordChanged,
  retryAmbientKeptAudio,
  retryKeptAudio,
  retryViaNewLink,
  RETRY_TEXTS,
  type RetryServices,
} from "./retranscription";
export { useRetryTranscription, type RetryTranscriptionView } from "./retry-transcription";
// The history views of the home page and of the document's panel.
export {
  ActivityDrawer,
  HistoryToggleButton,
  RecentActivityList,
  RecentHistorySection,
  useOpenAuth,
  useRetryAndReload,
  type RecentActivityListProps,
} from "./history-views/recent-activity-list";
export { ActivityAudio, ActivityRail, type ActivityRailProps } from "./history-views/activity-rail";
export { PROCESS_TEXTS, RAIL_TEXTS, RECENT_TEXTS } from "./history-views/texts";
export {
  processFailureText,
  processRecordAsObservation,
  useProcessRecordAsObservation,
  type ProcessRecordJob,
  type ProcessRecordView,
} from "./history-views/process-record";
// Phone pairing and the account's machines.
export {
  CHALLENGE_LIFETIME_MS,
  createPairingChallenge,
  formatRemaining,
  judgePairingGuess,
  remainingMs,
  type Entropy,
  type PairingChallenge,
  type PairingGuessResult,
} from "./remote/pairing/challenge";
export {
  isMachineOnline,
  MACHINE_VERSION,
  machineDisplayName,
  osFromUserAgent,
  type MachineRecord,
} from "./remote/pairing/machines";
export {
  currentPairingSession,
  PAIRING_STORAGE_KEY,
  PairingStore,
  usePairingStore,
  type PairingSession,
  type PairingState,
} from "./remote/pairing/pairing-store";
export {
  createMachineRegistryApi,
  createPairingChallengeApi,
  getMachineRegistryApi,
  type MachineRegistryApi,
  type PairingChallengeApi,
} from "./remote/pairing/pairing-api";
export {
  getPairingService,
  PairingService,
  type BeginChallengeResult,
  type PairingServiceOptions,
} from "./remote/pairing/pairing-service";
export {
  PAIRING_TIMING,
  useMachineRegistry,
  useRemotePairing,
  type RemotePairing,
} from "./remote/pairing/hooks";
export { DesktopPairingDialog } from "./remote/pairing/desktop-pairing-dialog";
export { PAIRING_TEXTS } from "./remote/pairing/texts";
// The phone remote's control: the phone's recorder and the computer's drain of its commands.
export {
  createRemoteActionTargets,
  getPhoneRemoteRecorder,
  getRemoteControlMailbox,
  parsePeerPayload,
  parseRemoteCommand,
  PHONE_MIC_TEXTS,
  PhoneRemoteControls,
  PhoneRemoteRecorder,
  planRemoteActions,
  REMOTE_CONTROL_TEXTS,
  RemoteControlMailbox,
  RemoteDrainLoop,
  runRemoteActions,
  serializePeerPayload,
  usePhoneMicrophone,
  useRemoteControl,
  type PeerPayload,
  type PhoneMicrophone,
  type PhoneRemoteControlsProps,
  type RemoteAction,
  type RemoteActionTargets,
  type RemoteCommand,
  type RemoteSession,
} from "./remote/control";
// Phone remote: the account room, device presence and the caret relay.
export {
  CaretContextStore,
  DevicePresenceBar,
  DevicePresenceStore,
  HostCaretPanel,
  PeerStatusTags,
  useCaretContextRelay,
  useCaretContextStore,
  useDevicePresenceStore,
  useDeviceSync,
  type CaretContext,
  type DevicePresence,
  type DevicePresenceState,
} from "./remote/device-sync";
export {
  replayRecordIntoDocument,
  REPLAY_TEXTS,
  type ReplayOptions,
  type ReplayResult,
} from "./replay-record";
