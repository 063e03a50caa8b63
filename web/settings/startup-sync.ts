import { useEffect } from "react";
import { isDesktopShell } from "../shared/platform";
import { SettingsStore } from "../shared/settings";
import { dockIconAvailable, isLaunchAtStartupEnabled, setDockVisible } from "./desktop-bridges";

/**
 * Once when the main window's layout mounts: the stored task-bar choice is applied to the
 * window, and the system's start-at-login state overwrites the stored flag.
 */
export function useDesktopStartupSync(): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    let mounted = true;
    void (async () => {
      if (dockIconAvailable()) await setDockVisible(SettingsStore.getState().showInDock);
      if (!mounted) return;
      const enabled = await isLaunchAtStartupEnabled();
      if (mounted) SettingsStore.getState().setLaunchAtStartup(enabled);
    })();
    return () => {
      mounted = false;
    };
  }, []);
}
