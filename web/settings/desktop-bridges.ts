import { isDesktopShell } from "../shared/platform";

const shellClient = () => import("../shared/shell-client");

/**
 * Whether the application's entry in the task bar (the Dock's place here) can be shown or
 * hidden: `set_dock_visible` exists wherever the desktop shell runs.
 */
export function dockIconAvailable(): boolean {
  return isDesktopShell();
}

/** Shows or hides the application's task-bar entry; a failure is only logged. */
export async function setDockVisible(visible: boolean): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    const { invoke } = await shellClient();
    await invoke("set_dock_visible", { visible });
  } catch (error) {
    console.warn("[orvane:system] set_dock_visible KO", error);
  }
}

/** Switches start at login as the system holds it; a failure is only logged. */
export async function setLaunchAtStartup(enabled: boolean): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    const { autostart } = await shellClient();
    await (enabled ? autostart.enable() : autostart.disable());
  } catch (error) {
    console.warn("[orvane:system] setLaunchAtStartup KO", error);
  }
}

/** The system's start-at-login state; false outside the shell and on failure. */
export async function isLaunchAtStartupEnabled(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  try {
    const { autostart } = await shellClient();
    return (await autostart.isEnabled()) === true;
  } catch (error) {
    console.warn("[orvane:system] isLaunchAtStartupEnabled KO", error);
    return false;
  }
}
