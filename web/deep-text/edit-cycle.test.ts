import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { isDesktopShell } from "../shared/platform";
import { captureTargetText, type CapturedContext } from "./capture";
import { setDeepTextCommands, type ApplyEditsReport } from "./commands";
import { runDeepTextEdit, type EditProposer } from "./edit-cycle";

type Answer = unknown | Error | string;
let answers: Record<string, Answer>;
let calls: { command: string; args: Record<string, unknown> }[];

beforeEach(() => {
  answers = {};
  calls = [];
  vi.spyOn(console, "warn").mockImplementation(() => {});
  setDeepTextCommands({
    inShell: () => true,
    call: async <T>(command: string, args: Record<string, unknown>): Promise<T> => {
      calls.push({ command, args });
      const answer = answers[command];
      // The shell rejects with the native error text, a plain string.
      if (typeof answer === "string" || answer instanceof Error) throw answer;
      return answer as T;
    },
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  setDeepTextCommands({ inShell: isDesktopShell, call: () => Promise.reject(new Error("off")) });
});

const caret = (windowText: string) => ({
  windowText,
  caretOffset: 3,
  fieldLen: windowText.length,
  mode: "AXStringForRange",
  target: "Notes (pid 7)",
});
const selection = (selectionText: string | null, hasSelection = true) => ({
  selectionText,
  hasSelection,
  clipboardRestored: true,
  mode: "clipboard-copy",
});

describe("captureTargetText", () => {
  it.each([
    [
      "the caret read",
      caret("Motif : toux"),
      undefined,
      { window: "Motif : toux", caret: 3 },
      "AXStringForRange",
    ],
    [
      "blank read, then the selection",
      caret("  \n "),
      selection("toux"),
      { window: "toux" },
      "clipboard-copy",
    ],
    [
      "unreadable field, then the selection",
      "NO_CARET",
      selection("toux"),
      { window: "toux" },
      "clipboard-copy",
    ],
  ])("succeeds with %s", async (_, read, copy, context, mode) => {
    answers.read_caret_window = read;
    answers.read_selection_clipboard = copy;
    expect(await captureTargetText()).toEqual({ ok: true, captured: { context, mode } });
  });

  it.each([
    ["blank read, nothing selected", caret("   "), selection(null, false), "no-content"],
    ["blank read, blank selection", caret(""), selection("  "), "no-content"],
    [
      "unreadable field, nothing selected",
      "AX_TEXT_UNAVAILABLE",
      selection(null, false),
      "unreadable-field",
    ],
    [
      "refused permission (selection never tried)",
      "ACCESSIBILITY_DENIED",
      selection("toux"),
      "permission-denied",
    ],
    [
      "not the shell",
      new Error("DEEP_TEXT_READ_UNSUPPORTED_PLATFORM"),
      selection("x"),
      "unsupported-platform",
    ],
    ["malformed read, copy fails", { windowText: 3 }, "CLIPBOARD_OPEN_FAILED: busy", "read-failed"],
    [
      "unreadable field, copy refused",
      "NO_FOCUSED_ELEMENT",
      "ACCESSIBILITY_DENIED",
      "permission-denied",
    ],
  ])("fails with %s", async (_, read, copy, failure) => {
    answers.read_caret_window = read;
    answers.read_selection_clipboard = copy;
    expect(await captureTargetText()).toEqual({ ok: false, failure });
    if (failure === "permission-denied" && typeof copy !== "string")
      expect(calls.map((c) => c.command)).toEqual(["read_caret_window"]);
  });

  it("calls the native reads without sizes of its own", async () => {
    answers.read_caret_window = "NO_CARET";
    answers.read_selection_clipboard = selection(null, false);
    await captureTargetText();
    expect(calls).toEqual([
      { command: "read_caret_window", args: {} },
      { command: "read_selection_clipboard", args: {} },
    ]);
  });
});

describe("runDeepTextEdit", () => {
  const captured: CapturedContext = {
    context: { window: "Motif : toux", caret: 8 },
    mode: "AXValue",
  };
  const edit = { anchorBefore: "Motif : ", oldText: "toux", newText: "fièvre" };
  const report = (over: Partial<ApplyEditsReport>): ApplyEditsReport => ({
    applied: 0,
    total: 1,
    mode: "mac-ax-direct",
    target: "Notes (pid 7)",
    skipped: [],
    error: null,
    ...over,
  });
  const proposer = (answer: { edits: (typeof edit)[]; origin: string } | Error): EditProposer => ({
    proposeEdits: async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    },
  });

  it.each([
    ["applied", report({ applied: 1 }), { status: "applied", applied: 1 }],
    [
      "applied despite an error",
      report({ applied: 1, error: "CLIPBOARD_SET_FAILED: x" }),
      { status: "applied", applied: 1 },
    ],
    [
      "target changed over an error",
      report({ skipped: [{ index: 0, reason: "TARGET_CHANGED" }], error: "TARGET_CHANGED" }),
      { status: "target-changed", applied: 0 },
    ],
    [
      "an error",
      report({ error: "TRACKING_UNSUPPORTED" }),
      { status: "failed", applied: 0, failureKind: "target-unwritable" },
    ],
    [
      "nothing written",
      report({ skipped: [{ index: 0, reason: "NOT_FOUND" }] }),
      { status: "nothing-applied", applied: 0 },
    ],
  ])("reports %s", async (_, answer, expected) => {
    answers.apply_text_edits = answer;
    const learn = vi.fn();
    const outcome = await runDeepTextEdit(captured, " remplace toux ", {
      assistant: proposer({ edits: [edit], origin: "edits" }),
      learn,
    });
    expect(outcome).toMatchObject(expected);
    expect(learn).toHaveBeenCalledTimes(expected.status === "applied" ? 1 : 0);
    expect(calls).toEqual([{ command: "apply_text_edits", args: { edits: [edit] } }]);
  });

  it.each([
    [
      "a blank instruction",
      "  ",
      proposer({ edits: [edit], origin: "edits" }),
      undefined,
      { status: "empty-instruction" },
    ],
    [
      "no edits",
      "corrige",
      proposer({ edits: [], origin: "empty" }),
      undefined,
      { status: "no-edits", edits: [] },
    ],
    [
      "the output guard",
      "corrige",
      proposer({ edits: [], origin: "guard-rejected" }),
      undefined,
      { status: "failed", failureKind: "refused" },
    ],
    [
      "a refusal in the preview",
      "corrige",
      proposer({ edits: [edit], origin: "edits" }),
      async () => false,
      { status: "cancelled", edits: [edit] },
    ],
    [
      "a preview that throws",
      "corrige",
      proposer({ edits: [edit], origin: "edits" }),
      () => Promise.reject(new Error("boom")),
      { status: "failed", failureKind: "unknown" },
    ],
    [
      "a timed-out assistant",
      "corrige",
      proposer(Object.assign(new Error("t"), { name: "TimeoutError" })),
      undefined,
      { status: "failed", failureKind: "timeout" },
    ],
  ])("ends on %s without writing", async (_, instruction, assistant, confirm, expected) => {
    const outcome = await runDeepTextEdit(captured, instruction, {
      assistant,
      ...(confirm ? { confirm } : {}),
    });
    expect(outcome).toMatchObject({ applied: 0, ...expected });
    expect(calls).toEqual([]);
  });

  it("gives the preview the edits and the captured window, then writes", async () => {
    answers.apply_text_edits = report({ applied: 1 });
    const confirm = vi.fn(async () => true);
    await runDeepTextEdit(captured, "corrige", {
      assistant: proposer({ edits: [edit], origin: "edits" }),
      confirm,
    });
    expect(confirm).toHaveBeenCalledWith([edit], "Motif : toux");
  });

  it("treats edits that are all empty as nothing applied, without a native call", async () => {
    const empty = { anchorBefore: "x", oldText: "", newText: "" };
    const outcome = await runDeepTextEdit(captured, "corrige", {
      assistant: proposer({ edits: [empty], origin: "edits" }),
    });
    expect(outcome).toMatchObject({ status: "nothing-applied", report: { applied: 0, total: 0 } });
    expect(calls).toEqual([]);
  });

  it("turns a malformed native report into a failure", async () => {
    answers.apply_text_edits = { applied: "1" };
    const outcome = await runDeepTextEdit(captured, "corrige", {
      assistant: proposer({ edits: [edit], origin: "edits" }),
    });
    expect(outcome).toMatchObject({ status: "failed", failureKind: "unknown" });
  });
});
