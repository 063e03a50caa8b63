export {
  applySystemAudioDucking,
  restoreSystemAudio,
  SYSTEM_AUDIO_MODE_LABELS,
  systemAudioDuckingAvailable,
} from "./ducking";
