export * from "./record";
export {
  loadTeleconsultationSetting,
  setSystemAudioPermissionRequest,
  SettingsStore,
  useSettingsStore,
  type SettingsActions,
  type SettingsState,
} from "./store";
