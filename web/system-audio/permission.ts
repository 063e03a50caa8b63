import { isDesktopShell } from "../shared/platform";
import { setSystemAudioPermissionRequest } from "../shared/settings";

/**
 * Whether the computer's sound can be recorded for a teleconsultation. Never fails: a failed
 * check reads as false, and the setting stays as the user chose it (the capture then warns).
 */
export async function requestSystemAudioPermission(): Promise<boolean> {
  if (!isDesktopShell()) return true;
  try {
    const { invoke } = await import("../shared/shell-client");
    return (await invoke<boolean | null>("request_system_audio_permission")) ?? false;
  } catch (error) {
    console.warn("[audio] permission enregistrement écran", error);
    return false;
  }
}

/** Asks when teleconsultation is turned on; the answer is not waited for. */
export function requestSystemAudioPermissionIfNeeded(enabled: boolean): void {
  if (enabled) void requestSystemAudioPermission();
}

/** Lets the settings store ask when teleconsultation is turned on. */
export function connectSystemAudioPermission(): void {
  setSystemAudioPermissionRequest(requestSystemAudioPermissionIfNeeded);
}
