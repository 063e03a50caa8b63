import type { SystemAudioMode } from "../../shared/settings";

/** Lowering the computer's sound while dictating: nothing until it lands. */
export async function applySystemAudioDucking(_mode: SystemAudioMode): Promise<void> {}
export async function restoreSystemAudio(): Promise<void> {}
