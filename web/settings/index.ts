export {
  dockIconAvailable,
  isLaunchAtStartupEnabled,
  setDockVisible,
  setLaunchAtStartup,
} from "./desktop-bridges";
export { DockPane } from "./dock-pane";
export { useDesktopStartupSync } from "./startup-sync";
export { LANGUAGE_OPTIONS, languageLabel, THEME_OPTIONS } from "./labels";
export {
  defaultSettingsPane,
  findSettingsPane,
  panesForSurface,
  panesInGroup,
  SETTINGS_GROUPS,
  SETTINGS_PANES,
  settingsGroupSummary,
  settingsSurface,
  type SettingsGroupId,
  type SettingsPane,
  type SettingsPaneId,
  type SettingsSurface,
} from "./panes";
export { SettingsDialog, type SettingsDialogProps } from "./settings-dialog";
export { useOpenLogin } from "./open-login";
export { ShortcutRecorder, type ShortcutRecorderProps } from "./shortcut-recorder";
export { ShortcutSettingRow, ShortcutsPane, type ShortcutSettingRowProps } from "./shortcuts-pane";
export {
  checkForUpdate,
  downloadAndInstallUpdate,
  relaunchApp,
  UpdatePrompt,
  UpdaterStore,
  UpdatesPane,
  useUpdateCheckOnStart,
  useUpdaterStore,
  type DownloadProgress,
  type UpdateInfo,
  type UpdaterState,
  type UpdateStatus,
} from "./updates";
export {
  buildFeedbackReport,
  FEEDBACK_FIELD_TEXTS,
  FEEDBACK_REPORT_PATH,
  FEEDBACK_TYPE_CARDS,
  FEEDBACK_TYPES,
  FeedbackButton,
  FeedbackDialog,
  FeedbackDialogStore,
  feedbackInterface,
  FeedbackPane,
  postFeedbackReport,
  sendFeedback,
  useFeedbackDialogStore,
  type FeedbackDialogState,
  type FeedbackInput,
  type FeedbackInterface,
  type FeedbackPaneProps,
  type FeedbackPaneSurface,
  type FeedbackReport,
  type FeedbackType,
  type FeedbackTypeCard,
  type FeedbackTypeEntry,
} from "./feedback";
export { OnboardingGuide, OnboardingResteCard } from "./onboarding/lazy";
