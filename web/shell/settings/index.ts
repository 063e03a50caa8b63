export * from "./record";
export {
  loadTeleconsultationSetting,
  setSystemAudioPermissionRequest,
  useSettingsStore,
  type SettingsActions,
  type SettingsState,
} from "./store";
