/**
 * Which surface the page runs on. Nothing is cached: a window that crosses 900 px or changes its
 * pointer answers differently at the next call.
 */

/** The property under which the desktop shell installs its IPC bridge in every page it hosts. */
export const DESKTOP_BRIDGE_PROPERTY = "__ORVANE__";

export type DeviceKind = "desktop" | "mobile" | "web";

const MOBILE_USER_AGENT = /Android|iPhone|iPod|Mobile|webOS|BlackBerry|IEMobile|Opera Mini/i;
const PHONE_SIZED_TOUCH_SCREEN = "(max-width: 900px) and (pointer: coarse)";

export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && DESKTOP_BRIDGE_PROPERTY in window;
}

export function isMobileWeb(): boolean {
  if (typeof window === "undefined" || typeof navigator === "undefined" || isDesktopShell()) {
    return false;
  }
  const userAgent = navigator.userAgent ?? "";
  if (MOBILE_USER_AGENT.test(userAgent)) return true;
  // A tablet that presents itself as a Mac.
  if (/Macintosh/i.test(userAgent) && navigator.maxTouchPoints > 1) return true;
  return (
    typeof window.matchMedia === "function" && window.matchMedia(PHONE_SIZED_TOUCH_SCREEN).matches
  );
}

export function currentDeviceKind(): DeviceKind {
  if (isDesktopShell()) return "desktop";
  return isMobileWeb() ? "mobile" : "web";
}

/** What the current surface offers; every property is computed afresh at each read. */
export const FeatureFlags: {
  readonly caretInjection: boolean;
  readonly globalShortcuts: boolean;
  readonly overlay: boolean;
  readonly tray: boolean;
  readonly clipboardDelivery: boolean;
} = Object.freeze({
  get caretInjection() {
    return isDesktopShell();
  },
  get globalShortcuts() {
    return isDesktopShell();
  },
  get overlay() {
    return isDesktopShell();
  },
  get tray() {
    return isDesktopShell();
  },
  get clipboardDelivery() {
    return !isDesktopShell();
  },
});
