import { isDesktopShell } from "../shared/platform";
import type { SystemAudioMode } from "../shared/settings";

export const SYSTEM_AUDIO_MODE_LABELS: Record<SystemAudioMode, string> = {
  off: "Ne rien faire",
  duck: "Baisser le son",
  mute: "Couper le son",
};

async function invoke(command: string, args?: Record<string, unknown>): Promise<void> {
  const { invoke: call } = await import("../shared/shell-client");
  await call(command, args ?? {});
}

/** Whether the computer's sound can be lowered from here: inside the desktop shell. */
export function systemAudioDuckingAvailable(): boolean {
  return isDesktopShell();
}

/** Lowers or mutes the computer's sound for a dictation; never fails. */
export async function applySystemAudioDucking(mode: SystemAudioMode): Promise<void> {
  if (!isDesktopShell() || mode === "off") return;
  try {
    await invoke("apply_system_audio_ducking", { mode });
  } catch (error) {
    console.warn("[orvane:system] apply_system_audio_ducking KO", error);
  }
}

/** Puts back the sound found before the dictation; never fails. */
export async function restoreSystemAudio(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invoke("restore_system_audio");
  } catch (error) {
    console.warn("[orvane:system] restore_system_audio KO", error);
  }
}
