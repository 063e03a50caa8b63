import { create } from "zustand";
import type { RecordKind } from "./transcription-link";

export type DictationStatus = "idle" | "recording" | "processing" | "error";

export interface DictationState {
  status: DictationStatus;
  partialTranscript: string;
  errorMessage: string | null;
  /** 0 to 1. */
  audioLevel: number;
  /** History views reload when it changes. */
  historyVersion: number;
  setStatus: (status: DictationStatus) => void;
  setPartialTranscript: (text: string) => void;
  setError: (message: string) => void;
  clearError: () => void;
  setAudioLevel: (level: number) => void;
  clearTranscript: () => void;
  bumpHistoryVersion: () => void;
}

/** What the interface shows of the running dictation; in memory only. */
export const DictationStore = create<DictationState>()((set) => ({
  status: "idle",
  partialTranscript: "",
  errorMessage: null,
  audioLevel: 0,
  historyVersion: 0,
  setStatus: (status) =>
    set(status === "idle" ? { status, audioLevel: 0, partialTranscript: "" } : { status }),
  setPartialTranscript: (partialTranscript) => set({ partialTranscript }),
  setError: (errorMessage) => set({ status: "error", errorMessage }),
  clearError: () =>
    set((state) => ({
      errorMessage: null,
      status: state.status === "error" ? "idle" : state.status,
    })),
  setAudioLevel: (audioLevel) => set({ audioLevel }),
  clearTranscript: () => set({ partialTranscript: "" }),
  bumpHistoryVersion: () => set((state) => ({ historyVersion: state.historyVersion + 1 })),
}));

export const useDictationStore = DictationStore;

export function isProcessingStatus(status: DictationStatus): boolean {
  return status === "processing";
}

export type AssistantStage = "idle" | "transcribing" | "structuring" | "done" | (string & {});

export function processingLabel(stage: AssistantStage | null | undefined): string {
  return stage === "structuring" ? "Restructuration…" : "Transcription…";
}

/** Records whose text the assistant wrote. */
export function isAiRecordKind(kind: RecordKind | (string & {})): boolean {
  return kind === "assistant" || kind === "ambient_transcription";
}
