import { create } from "zustand";
import { useSettingsStore } from "../shared/settings";
import type { OrbState } from "./controls";
import { useDictationStore, type DictationStatus } from "./dictation-store";

export type AssistantStageName = "idle" | "transcribing" | "structuring" | "done";

export interface AssistantSession {
  stage: AssistantStageName;
  stageError: string | null;
}

export interface AssistantSessionState extends AssistantSession {
  setStage: (stage: AssistantStageName, error?: string | null) => void;
  endSession: () => void;
}

const INITIAL: AssistantSession = { stage: "idle", stageError: null };

/** Where the assistant is in the current dictation; in memory only. */
export const AssistantSessionStore = create<AssistantSessionState>()((set) => ({
  ...INITIAL,
  setStage: (stage, error = null) => set({ stage, stageError: error }),
  endSession: () => set(INITIAL),
}));

export const useAssistantSessionStore = AssistantSessionStore;

/** The dictation controller's marks of the assistant's progress. */
export function setAssistantStage(stage: AssistantStageName): void {
  AssistantSessionStore.getState().setStage(stage);
}

/** The round button's state for a dictation status, the assistant's stage and the mode. */
export function orbStateOf(
  status: DictationStatus,
  stage: AssistantStageName,
  assistantMode: boolean,
): OrbState {
  if (status === "recording") return "recording";
  if (status !== "processing") return "idle";
  if (stage === "structuring" || stage === "transcribing") return stage;
  // The stage may still read "done" from the previous dictation until the new one moves it.
  return assistantMode && stage === "done" ? "structuring" : "transcribing";
}

export function useOrbState(): { orbState: OrbState; level: number } {
  const status = useDictationStore((s) => s.status);
  const level = useDictationStore((s) => s.audioLevel);
  const stage = useAssistantSessionStore((s) => s.stage);
  const assistant = useSettingsStore((s) => s.mode === "assistant");
  return { orbState: orbStateOf(status, stage, assistant), level };
}
