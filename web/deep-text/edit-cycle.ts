import { classifyAssistFailure, type AssistFailureKind } from "../delivery";
import type { EditInput } from "../workspace";
import type { CapturedContext } from "./capture";
import { applyTextEdits, type ApplyEditsReport } from "./commands";
import { DEEP_TEXT_LOG, type DeepTextStatus } from "./texts";

export interface DeepTextOutcome {
  status: DeepTextStatus;
  applied: number;
  report?: ApplyEditsReport;
  edits?: EditInput[];
  failureKind?: AssistFailureKind;
}

/** The assistant's located edits for a captured text. */
export interface EditProposer {
  proposeEdits(
    context: { window: string; caret?: number },
    instruction: string,
  ): Promise<{ edits: EditInput[]; origin: string }>;
}

export type ConfirmEdits = (edits: EditInput[], windowText: string) => Promise<boolean>;

export interface DeepTextEditOptions {
  assistant: EditProposer;
  confirm?: ConfirmEdits;
  /** Learns from edits that were written; never awaited. */
  learn?: (edits: EditInput[], captured: CapturedContext) => void;
  apply?: (edits: readonly EditInput[]) => Promise<ApplyEditsReport>;
}

/** One voice edit: propose, optionally confirm, write; every failure becomes an outcome. */
export async function runDeepTextEdit(
  captured: CapturedContext,
  instruction: string,
  options: DeepTextEditOptions,
): Promise<DeepTextOutcome> {
  const trimmed = instruction.trim();
  if (!trimmed) return { status: "empty-instruction", applied: 0 };
  let edits: EditInput[] | undefined;
  let report: ApplyEditsReport;
  try {
    const proposal = await options.assistant.proposeEdits(captured.context, trimmed);
    if (proposal.origin === "guard-rejected") {
      console.warn(DEEP_TEXT_LOG.guardRejected);
      return { status: "failed", applied: 0, failureKind: "refused" };
    }
    edits = proposal.edits;
    if (edits.length === 0) return { status: "no-edits", applied: 0, edits: [] };
    if (options.confirm && !(await options.confirm(edits, captured.context.window)))
      return { status: "cancelled", applied: 0, edits };
    report = await (options.apply ?? applyTextEdits)(edits);
  } catch (error) {
    const failureKind = classifyAssistFailure(error);
    console.warn(DEEP_TEXT_LOG.cycleFailed, failureKind);
    return { status: "failed", applied: 0, failureKind, ...(edits ? { edits } : {}) };
  }
  if (report.applied > 0) {
    try {
      options.learn?.(edits, captured);
    } catch {
      // Learning never changes what was written.
    }
    return { status: "applied", applied: report.applied, report, edits };
  }
  if (report.skipped.some((entry) => entry.reason === "TARGET_CHANGED"))
    return { status: "target-changed", applied: 0, report, edits };
  if (report.error)
    return {
      status: "failed",
      applied: 0,
      report,
      edits,
      failureKind: classifyAssistFailure(report.error),
    };
  return { status: "nothing-applied", applied: 0, report, edits };
}
