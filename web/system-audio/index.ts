export {
  applySystemAudioDucking,
  restoreSystemAudio,
  SYSTEM_AUDIO_MODE_LABELS,
  systemAudioDuckingAvailable,
} from "./ducking";
export {
  connectSystemAudioPermission,
  requestSystemAudioPermission,
  requestSystemAudioPermissionIfNeeded,
} from "./permission";
export {
  TeleconsultationToggle,
  type TeleconsultationToggleProps,
} from "./teleconsultation-toggle";
