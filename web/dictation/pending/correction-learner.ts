import type { EditInput } from "../../workspace";

/** The correction learner: it watches what was written until it lands. */
export function observeInsertedText(_text: string): void {}
export function learnFromAppliedEdits(_edits: readonly EditInput[], _captured: unknown): void {}
