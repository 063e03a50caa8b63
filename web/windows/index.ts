export { OverlayPage } from "./overlay-page";
export { OverlayPane, OverlayPositionSection } from "./overlay-pane";
export {
  applyPosition,
  CONFIRM_PREVIEW_SIZE,
  confirmPreviewSize,
  emitOverlayLevel,
  hideOverlayConfirmPreview,
  LEVEL_INTERVAL_MS,
  notifyOverlayModeSwitch,
  OVERLAY_SIZE,
  OverlayController,
  showOverlayConfirmPreview,
  showOverlayDeepText,
  showOverlayDeepTextIdle,
  showOverlayError,
  syncOverlay,
} from "./overlay-controller";
export {
  anchoredOnMonitor,
  computeAnchoredPosition,
  currentMonitorLogicalSize,
  DEFAULT_WORK_AREA_INSETS,
  getScreenWorkAreaInsets,
  WINDOW_MARGIN,
  type MonitorArea,
  type WorkAreaInsets,
} from "./placement";
export { shellWindowSystem, type FloatingWindow, type WindowSystem } from "./window-seam";
export {
  CANCEL_SHORTCUT,
  CONFIRM_SHORTCUT,
  confirmHint,
  EDIT_KIND_LABELS,
  isApplePlatform,
  OVERLAY_MODE_LABELS,
  OVERLAY_POSITION_LABELS,
} from "./overlay-texts";
export type {
  DeepTextNotice,
  EditPreviewItem,
  EditSegment,
  OverlayState,
  OverlayStatus,
} from "./overlay-types";
export {
  AMBIENT_WIDGET_AUTO_START_EVENT,
  AMBIENT_WIDGET_BRIDGE,
  AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT,
  AMBIENT_WIDGET_DELIVER_PENDING_KEY,
  AMBIENT_WIDGET_LABEL,
  AMBIENT_WIDGET_PENDING_KEY,
  AMBIENT_WIDGET_SETTINGS_EVENT,
  AMBIENT_WIDGET_SIZE,
  applyAmbientWidgetPosition,
  consumeAmbientWidgetDeliverPending,
  consumeAmbientWidgetPending,
  emitAmbientWidgetAutoStart,
  emitAmbientWidgetDeliverDocument,
  emitAmbientWidgetSettings,
  hideAmbientWidget,
  isAmbientWidgetView,
  isPhoneAudioSource,
  markAmbientWidgetPending,
  onAmbientWidgetEvent,
  peekAmbientWidgetDeliverPending,
  peekAmbientWidgetPending,
  persistAmbientWidgetDeliverPending,
  purgeAmbientWidgetDeliverPendingForScope,
  readAmbientDelivery,
  REMOTE_AUDIO_SOURCE_KEY,
  setPhoneAudioSource,
  showAmbientWidget,
  showAmbientWidgetMainWindow,
  type AmbientDelivery,
  type AmbientWidgetSettings,
  type ShowAmbientWidgetOptions,
} from "./ambient-widget";
export {
  currentAmbientWidgetSettings,
  useAmbientWidgetVisibility,
} from "./ambient-widget-visibility";
export { AmbientWidgetSection, WIDGET_SECTION_TEXTS } from "./ambient-widget-section";
