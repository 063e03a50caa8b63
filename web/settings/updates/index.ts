export {
  checkForUpdate,
  downloadAndInstallUpdate,
  relaunchApp,
  type DownloadProgress,
  type UpdateInfo,
} from "./updater-facility";
export {
  UpdaterStore,
  useUpdaterStore,
  type UpdaterState,
  type UpdateStatus,
} from "./updater-store";
export { useUpdateCheckOnStart } from "./use-update-check-on-start";
export { UpdatePrompt } from "./update-prompt";
export { UpdatesPane } from "./updates-pane";
