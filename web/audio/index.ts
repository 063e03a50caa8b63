// Microphone capture: the native pipeline's web side, the in-page capture and the audio
// helpers. Recorders hold an AudioCaptureSelector.
export {
  SYSTEM_AUDIO_UNAVAILABLE,
  type AudioCapture,
  type AudioDataCallback,
  type AudioErrorCallback,
  type AudioLevelCallback,
  type ChannelLevels,
} from "./capture";
export { AudioCaptureSelector, type CaptureFactories } from "./selector";
export { NativeAudioCapture, readNativeLevels } from "./native-capture";
export {
  BrowserAudioCapture,
  createBrowserAudioCapture,
  pageAudioEnv,
  type BrowserAudioEnv,
} from "./browser-capture";
export {
  audioTrackSummary,
  isDeviceNotFoundError,
  micConstraints,
  openMicrophone,
  openSystemAudio,
} from "./media";
export {
  base64ToArrayBuffer,
  bytesToBase64,
  createResampler,
  decodeWav,
  encodeWav,
  levelFromSamples,
  sincLowpassKernel,
  TARGET_SAMPLE_RATE,
  type Resampler,
  type WavSamples,
} from "./web-audio";
export {
  isPermissionDeniedError,
  MIC_GRANTED_KEY,
  microphonePrivacyAddress,
  openMicrophonePrivacySettings,
  queryMicrophonePermission,
  useMicrophonePermission,
  useMicrophones,
  type AudioInputDevice,
  type MicPermissionState,
  type MicrophonePermissionView,
  type MicrophonesView,
} from "./microphones";
export { MicrophoneSettings, type MicrophoneSurface } from "./microphone-settings";
export { choosesMicrophone } from "./device-name";
export { MicPermissionBanner } from "./mic-permission-banner";
