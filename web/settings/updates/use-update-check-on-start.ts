import { useEffect } from "react";
import { isDesktopShell } from "../../shared/platform";
import { useSettingsStore } from "../../shared/settings";
import { UpdaterStore, useUpdaterStore } from "./updater-store";

/**
 * The main window's silent check at start, and what a found update leads to by the user's
 * policy: installed at once ("auto") or offered in the prompt. Never relaunches by itself.
 */
export function useUpdateCheckOnStart(): void {
  const status = useUpdaterStore((s) => s.status);
  const version = useUpdaterStore((s) => s.info?.version ?? null);
  const policy = useSettingsStore((s) => s.updateStartupPolicy);

  useEffect(() => {
    if (isDesktopShell()) void UpdaterStore.getState().check({ silent: true });
  }, []);

  useEffect(() => {
    if (status !== "available" || !version) return;
    if (policy === "auto") void UpdaterStore.getState().install();
    else UpdaterStore.getState().openPrompt();
  }, [status, version, policy]);
}
