import { useEffect, useLayoutEffect, useRef } from "react";
import { isDesktopShell } from "../shared/platform";

export const TRAY_TOGGLE_EVENT = "tray-toggle-recording";

/** The tray's "Démarrer la dictée" item, inside the desktop shell only. */
export function useTrayToggle(toggle: () => void): void {
  const latest = useRef(toggle);
  useLayoutEffect(() => {
    latest.current = toggle;
  }, [toggle]);
  useEffect(() => {
    if (!isDesktopShell()) return;
    let unlisten: (() => void) | null = null;
    let gone = false;
    void import("../shared/shell-client")
      .then((client) => client.listen(TRAY_TOGGLE_EVENT, () => latest.current()))
      .then((stop) => {
        if (gone) stop();
        else unlisten = stop;
      })
      .catch(() => undefined);
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);
}
