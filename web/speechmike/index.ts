export {
  BUTTON_REPORT_MARKER,
  EMPTY_SPEECHMIKE_DETECTION,
  EMPTY_SPEECHMIKE_DIAGNOSTICS,
  PHILIPS_VENDOR_ID,
  SPEECHMIKE_BROWSER_PRODUCT_ID,
  SPEECHMIKE_BUTTON_BITS,
  SPEECHMIKE_DEVICE_MODES,
  SPEECHMIKE_PRODUCTS,
  SPEECHMIKE_USAGE,
  SPEECHMIKE_USAGE_PAGE,
  type DeviceDiagnostic,
  type HidCollectionClass,
  type HidDeviceEntry,
  type SpeechMikeButton,
  type SpeechMikeButtonEvent,
  type SpeechMikeDetection,
  type SpeechMikeDeviceInfo,
  type SpeechMikeDeviceMode,
  type SpeechMikeDiagnostics,
  type SpeechMikeProduct,
  type SpeechMikeTransport,
} from "./constants";
export {
  buildLedReport,
  buildModeSwitchReport,
  classifyHidCollection,
  diffButtonSets,
  hidCollectionReason,
  isSupportedSpeechMike,
  parseButtonReport,
  speechMikeModelName,
} from "./reports";
export type { SpeechMikeDriver } from "./driver";
export { NativeSpeechMikeDriver } from "./native-driver";
export { WebHidSpeechMikeDriver } from "./webhid-driver";
export {
  createSpeechMikeDriver,
  getSpeechMikeDriver,
  isSpeechMikeSupported,
} from "./speechmike-driver";
export { SpeechMikeStore, useSpeechMikeStore, type SpeechMikeState } from "./speechmike-store";
export { useSpeechMikeButtons } from "./use-speechmike-buttons";
export { SpeechMikePane } from "./speechmike-pane";
export {
  DEVICE_BUTTON_ACTION_LABELS,
  SPEECHMIKE_BUTTON_LABELS,
  speechMikeDiagnosticText,
} from "./pane-texts";
