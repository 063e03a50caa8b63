// Calls into subsystems that are not built yet, one module each, typed as they will be. Each
// does nothing (or the neutral answer) until its subsystem lands and replaces it.
export * as overlayController from "./pending/overlay-controller";
export * as systemAudioDucking from "./pending/system-audio-ducking";
export * as dictationTextFinishing from "./pending/dictation-text-finishing";
export * as assistantStage from "./pending/assistant-stage";
export * as voiceEdits from "./pending/voice-edits";
export * as openDocument from "./pending/open-document";
export * as dataSync from "./pending/data-sync";
export * as autoTitle from "./pending/auto-title";
export * as ambientController from "./pending/ambient-controller";
