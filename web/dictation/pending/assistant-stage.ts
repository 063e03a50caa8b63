export type AssistantStageName = "idle" | "transcribing" | "structuring" | "done";

/** The assistant stage's progress; nothing follows it until the stage lands. */
export function setAssistantStage(_stage: AssistantStageName): void {}
