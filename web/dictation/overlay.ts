import { SettingsStore } from "../shared/settings";
import {
  emitOverlayLevel as emitLevel,
  notifyOverlayModeSwitch as notifyModeSwitch,
  showOverlayDeepTextIdle as showDeepTextIdle,
  showOverlayError as showError,
  syncOverlay as sync,
  type OverlayState,
} from "../windows";
import { DictationStore } from "./dictation-store";

/** The overlay's picture of the dictation: its status and the overlay settings. */
export function currentOverlayState(): OverlayState {
  const settings = SettingsStore.getState();
  return {
    status: DictationStore.getState().status,
    mode: settings.mode,
    position: settings.overlayPosition,
    alwaysVisible: settings.overlayAlwaysVisible,
    adaptToDock: settings.overlayAdaptToDock,
  };
}

export function syncOverlay(): void {
  void sync(currentOverlayState());
}

export function emitOverlayLevel(level: number): void {
  emitLevel(level);
}

/** The error stays on the overlay for a while; then the card goes back to idle. */
export function showOverlayError(message: string): void {
  void showError({ ...currentOverlayState(), status: "idle" }, message);
}

/** A short notice on the idle card, such as "↓ Inséré" after a paste. */
export function showOverlayDeliveryNotice(notice: { message: string; detail?: string }) {
  return showDeepTextIdle(currentOverlayState(), notice);
}

export function notifyOverlayModeSwitch(): void {
  void notifyModeSwitch(currentOverlayState());
}

/** Resynchronises the overlay whenever one of its settings changes; returns the unsubscription. */
export function followOverlaySettings(): () => void {
  return SettingsStore.subscribe((next, previous) => {
    if (
      next.overlayAlwaysVisible !== previous.overlayAlwaysVisible ||
      next.overlayPosition !== previous.overlayPosition ||
      next.overlayAdaptToDock !== previous.overlayAdaptToDock
    )
      syncOverlay();
  });
}
