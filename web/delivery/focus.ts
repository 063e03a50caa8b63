import { isDesktopShell } from "../shared/platform";
import { DELIVERY_LOG } from "./texts";

/** How long after the main window lost the focus a dictation still counts as in-app. */
export const FOCUS_GRACE_MS = 300;

// The page's focus record: it lives as long as the page and tracking is never stopped.
const record = { focused: true, lastBlurAt: 0, started: false };

function applyFocusChange(focused: boolean): void {
  if (!focused && record.focused) record.lastBlurAt = Date.now();
  record.focused = focused;
}

/**
 * Follows the current window's focus from now on; once per page, inside the shell only. Until
 * it has started, and if it cannot start, the window counts as focused.
 */
export async function startWindowFocusTracking(): Promise<void> {
  if (record.started || !isDesktopShell()) return;
  record.started = true;
  try {
    const { getCurrentWindow } = await import("../shared/shell-client");
    const current = getCurrentWindow();
    await current.onFocusChanged((event) => {
      if (typeof event.payload === "boolean") applyFocusChange(event.payload);
    });
    const focused = await current.isFocused();
    if (typeof focused === "boolean") record.focused = focused;
  } catch (error) {
    console.warn(
      DELIVERY_LOG.focusTrackingUnavailable,
      error instanceof Error ? error.name : typeof error,
    );
  }
}

/** Whether the main window has the focus, or lost it less than FOCUS_GRACE_MS ago. */
export function isAppFocused(): boolean {
  if (!isDesktopShell()) return typeof document !== "undefined" && document.hasFocus();
  if (record.focused) return true;
  return record.lastBlurAt !== 0 && Date.now() - record.lastBlurAt < FOCUS_GRACE_MS;
}
