// Calls into subsystems that are not built yet, one module each, typed as they will be. Each
// does nothing (or the neutral answer) until its subsystem lands and replaces it.
export * as assistantStage from "./pending/assistant-stage";
export * as voiceEdits from "./pending/voice-edits";
export * as dataSync from "./pending/data-sync";
export * as ambientLibrary from "./pending/ambient-library";
