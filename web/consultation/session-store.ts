import { create } from "zustand";
import { AMBIENT_TEXTS } from "./texts";
import { isAmbientWidgetPage } from "./widget-page";

export type AmbientStatus = "idle" | "listening" | "generating" | "success" | "error";
export type InstructionFeedback = "accepted" | "rejected";

export interface AmbientSessionData {
  status: AmbientStatus;
  /** Null: the automatic choice. */
  selectedModelId: string | null;
  modelName: string;
  recordingSessionId: string | null;
  recordId: string | null;
  observationText: string;
  rawTranscript: string;
  /** Milliseconds since the epoch. */
  listeningStartedAt: number | null;
  /** Whole seconds. */
  durationSec: number;
  /** 0 to 1: mixed, microphone, computer sound. */
  audioLevel: number;
  audioLevelMic: number;
  audioLevelSys: number;
  listeningSystemAudio: boolean;
  errorMessage: string | null;
  clipboardCopiedAt: number | null;
  instructionFeedback: InstructionFeedback | null;
  /** A refinement is on its way (the composer's "Application…"). */
  instructionSending: boolean;
  /** Bumped whenever the consultation's history record may have changed. */
  historyVersion: number;
}

/** What a failed transcription leaves for the page's next load. */
export interface AmbientRecoveryRecord {
  recordingSessionId: string;
  durationSec: number;
  modelName: string;
}

export interface AmbientSessionActions {
  setSelectedModelId: (id: string | null) => void;
  setModelName: (name: string) => void;
  setRecordingSessionId: (id: string | null) => void;
  /** `startedAt`: now, unless told. */
  startListening: (modelName: string, systemAudio: boolean, startedAt?: number) => void;
  setListeningSystemAudio: (on: boolean) => void;
  setAudioLevel: (level: number, channels?: { mic?: number; system?: number }) => void;
  beginGenerating: (rawTranscript: string, durationSec: number) => void;
  setSuccess: (result: {
    observationText: string;
    recordId: string | null;
    clipboardCopiedAt: number | null;
  }) => void;
  setError: (message: string) => void;
  setObservationText: (text: string) => void;
  setInstructionFeedback: (feedback: InstructionFeedback | null) => void;
  setInstructionSending: (sending: boolean) => void;
  setClipboardCopiedAt: (at: number | null) => void;
  cancelToIdle: () => void;
  resetToIdle: () => void;
  bumpHistoryVersion: () => void;
  restoreRecoverable: (record: AmbientRecoveryRecord) => void;
}

export type AmbientSessionState = AmbientSessionData & AmbientSessionActions;

export const AMBIENT_RECOVER_KEY = "orvane:ambient-recover";
/** The widget's consultation is not the main window's: each page keeps its own record. */
export const AMBIENT_WIDGET_RECOVER_KEY = `${AMBIENT_RECOVER_KEY}:ambient-widget`;

const INITIAL: AmbientSessionData = {
  status: "idle",
  selectedModelId: null,
  modelName: AMBIENT_TEXTS.autoModelName,
  recordingSessionId: null,
  recordId: null,
  observationText: "",
  rawTranscript: "",
  listeningStartedAt: null,
  durationSec: 0,
  audioLevel: 0,
  audioLevelMic: 0,
  audioLevelSys: 0,
  listeningSystemAudio: false,
  errorMessage: null,
  clipboardCopiedAt: null,
  instructionFeedback: null,
  instructionSending: false,
  historyVersion: 0,
};

const NO_LEVELS = { audioLevel: 0, audioLevelMic: 0, audioLevelSys: 0 } as const;

// Local storage, not the page's session storage: after the web process of the windows ends,
// the shell gives the widget a new web view, whose session storage starts empty.
function recoveryStore(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

const recoveryKey = () =>
  isAmbientWidgetPage() ? AMBIENT_WIDGET_RECOVER_KEY : AMBIENT_RECOVER_KEY;

/** The stored recovery record (this page's, unless told); anything unreadable is none. */
export function readAmbientRecovery(key: string = recoveryKey()): AmbientRecoveryRecord | null {
  const raw = recoveryStore()?.getItem(key);
  if (!raw) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const record = value as Record<string, unknown>;
  const id = record.recordingSessionId;
  if (typeof id !== "string" || !id) return null;
  const duration = record.durationSec;
  const name = record.modelName;
  return {
    recordingSessionId: id,
    durationSec: typeof duration === "number" && Number.isFinite(duration) ? duration : 0,
    modelName: typeof name === "string" && name ? name : AMBIENT_TEXTS.autoModelName,
  };
}

function saveRecovery(state: AmbientSessionData): void {
  if (!state.recordingSessionId) return;
  const record: AmbientRecoveryRecord = {
    recordingSessionId: state.recordingSessionId,
    durationSec: state.durationSec,
    modelName: state.modelName,
  };
  try {
    recoveryStore()?.setItem(recoveryKey(), JSON.stringify(record));
  } catch {
    // A full or refused storage loses only the offer to retry after a reload.
  }
}

/**
 * Whether the widget's page holds a consultation: listening, generating, or one whose
 * transcription can be run again. Its record is kept from the recording's start to its end.
 */
export const ambientWidgetHoldsConsultation = (): boolean =>
  readAmbientRecovery(AMBIENT_WIDGET_RECOVER_KEY) !== null;

function clearRecovery(): void {
  try {
    recoveryStore()?.removeItem(recoveryKey());
  } catch {
    // Nothing kept, nothing to clear.
  }
}

const unit = (value: number) => (Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0);

/** The page's one ambient consultation, shared by every view; in memory only. */
export const AmbientSessionStore = create<AmbientSessionState>()((set, get) => ({
  ...INITIAL,
  setSelectedModelId: (selectedModelId) => set({ selectedModelId }),
  setModelName: (modelName) => set({ modelName }),
  setRecordingSessionId: (recordingSessionId) => {
    set({ recordingSessionId });
    if (recordingSessionId) saveRecovery(get());
  },
  startListening: (modelName, systemAudio, startedAt = Date.now()) => {
    clearRecovery();
    set({
      status: "listening",
      modelName,
      recordingSessionId: null,
      listeningStartedAt: startedAt,
      durationSec: 0,
      ...NO_LEVELS,
      listeningSystemAudio: systemAudio,
      errorMessage: null,
      observationText: "",
      rawTranscript: "",
      recordId: null,
      clipboardCopiedAt: null,
      instructionFeedback: null,
    });
  },
  setListeningSystemAudio: (listeningSystemAudio) => set({ listeningSystemAudio }),
  setAudioLevel: (level, channels) => {
    const audioLevel = unit(level);
    set({
      audioLevel,
      audioLevelMic: unit(channels?.mic ?? audioLevel),
      audioLevelSys: unit(channels?.system ?? 0),
    });
  },
  beginGenerating: (rawTranscript, durationSec) => {
    set({
      status: "generating",
      rawTranscript,
      durationSec,
      listeningStartedAt: null,
      ...NO_LEVELS,
      errorMessage: null,
    });
    saveRecovery(get());
  },
  setSuccess: ({ observationText, recordId, clipboardCopiedAt }) => {
    clearRecovery();
    set({
      status: "success",
      observationText,
      recordId,
      clipboardCopiedAt,
      errorMessage: null,
      instructionFeedback: null,
    });
  },
  setError: (errorMessage) => {
    set({ status: "error", errorMessage, listeningStartedAt: null, ...NO_LEVELS });
    saveRecovery(get());
  },
  setObservationText: (observationText) => set({ observationText }),
  setInstructionFeedback: (instructionFeedback) => set({ instructionFeedback }),
  setInstructionSending: (instructionSending) => set({ instructionSending }),
  setClipboardCopiedAt: (clipboardCopiedAt) => set({ clipboardCopiedAt }),
  cancelToIdle: () => {
    clearRecovery();
    const { selectedModelId, modelName, historyVersion } = get();
    set({ ...INITIAL, selectedModelId, modelName, historyVersion });
  },
  resetToIdle: () => {
    clearRecovery();
    const { selectedModelId, modelName, historyVersion } = get();
    const kept = selectedModelId ? modelName : AMBIENT_TEXTS.autoModelName;
    set({ ...INITIAL, selectedModelId, modelName: kept, historyVersion });
  },
  bumpHistoryVersion: () => set((s) => ({ historyVersion: s.historyVersion + 1 })),
  restoreRecoverable: (record) =>
    set({
      status: "error",
      recordingSessionId: record.recordingSessionId,
      durationSec: record.durationSec,
      modelName: record.modelName,
      errorMessage: AMBIENT_TEXTS.recoveredError,
      listeningStartedAt: null,
      ...NO_LEVELS,
    }),
}));

export const useAmbientSessionStore = AmbientSessionStore;
