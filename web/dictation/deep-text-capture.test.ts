import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setDeepTextCommands, type CaptureResult } from "../deep-text";
import type { OverlayState } from "../windows";
import { createDeepTextCapture, type DeepTextCaptureDeps } from "./deep-text-capture";

const state: OverlayState = {
  status: "processing",
  mode: "assistant",
  position: "bottom-center",
  alwaysVisible: false,
  adaptToDock: false,
};
const window = (text: string): CaptureResult => ({
  ok: true,
  captured: { context: { window: text, caret: 0 }, mode: "AXValue" },
});

function harness(over: Partial<DeepTextCaptureDeps> = {}) {
  let clock = 1_000_000;
  const reads: CaptureResult[] = [window("premier"), window("second")];
  const seen: string[] = [];
  const capture = createDeepTextCapture({
    overlayState: () => state,
    isAuthenticated: () => true,
    sounds: () => true,
    now: () => clock,
    capture: async () => reads.shift() ?? { ok: false, failure: "no-content" },
    assistant: () => ({
      proposeEdits: async () => ({
        edits: [{ anchorBefore: "", oldText: "toux", newText: "fièvre" }],
        origin: "edits",
      }),
    }),
    learn: () => undefined,
    record: (issue) => seen.push(`journal:${issue}`),
    toast: (t) => seen.push(`toast:${t.destructive ? "!" : ""}${t.title}`),
    playError: () => seen.push("sound:error"),
    playDelivered: () => seen.push("sound:delivered"),
    showError: async (s, line) => void seen.push(`error(${s.status}):${line}`),
    showNotice: async (s, line) => void seen.push(`notice(${s.status}):${line}`),
    ...over,
  });
  return { capture, seen, advance: (ms: number) => (clock += ms) };
}

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("useDeepTextCapture", () => {
  it.each([
    [119_999, "premier"],
    [120_000, "second"],
  ])("after %i ms the prefetch gives %s", async (elapsed, expected) => {
    const { capture, advance } = harness();
    await capture.prefetchCapture();
    advance(elapsed);
    expect((await capture.resolveCapture())?.context.window).toBe(expected);
  });

  it("uses a prefetch once, and never after abort", async () => {
    const { capture } = harness();
    await capture.prefetchCapture();
    capture.abort();
    expect((await capture.resolveCapture())?.context.window).toBe("second");
    expect(await capture.resolveCapture()).toBeNull();
  });

  it("refuses without an account: no read, the login notices once", async () => {
    const read = vi.fn();
    const { capture, seen } = harness({ isAuthenticated: () => false, capture: read });
    await capture.prefetchCapture();
    expect(await capture.resolveCapture()).toBeNull();
    expect(read).not.toHaveBeenCalled();
    expect(seen).toEqual([
      "journal:start-refused:unauthenticated",
      "sound:error",
      "toast:!Connexion requise",
      "error(idle):⚠ Connectez-vous pour modifier un texte",
    ]);
  });

  it("reports a failed read once and forgets a prefetch that threw", async () => {
    const { capture, seen } = harness({
      capture: vi
        .fn()
        .mockRejectedValueOnce(new Error("bridge gone"))
        .mockResolvedValue({ ok: false, failure: "unreadable-field" }),
    });
    await capture.prefetchCapture();
    expect(await capture.captureNow()).toBeNull();
    expect(seen).toEqual([
      "journal:capture:unreadable-field",
      "sound:error",
      "toast:!Application non compatible",
      "error(idle):⚠ Application non compatible — sélectionnez le texte",
    ]);
  });

  it.each([
    [async () => true, ["journal:applied", "sound:delivered", "notice(idle):✓ 1 modification"]],
    [async () => false, ["journal:cancelled", "notice(idle):Modification annulée"]],
    [
      async () => Promise.reject(new Error("x")),
      [
        "journal:failed:unknown",
        "toast:!Modification impossible",
        "sound:error",
        "error(idle):⚠ Échec de la modification — texte inchangé",
      ],
    ],
  ])("reports one cycle's outcome (%#)", async (confirm, expected) => {
    const { capture, seen } = harness();
    const captured = { context: { window: "Motif : toux" }, mode: "AXValue" };
    setDeepTextCommands({
      inShell: () => true,
      call: async <T>() =>
        ({
          applied: 1,
          total: 1,
          mode: "mac-ax-direct",
          target: "",
          skipped: [],
          error: null,
        }) as T,
    });
    await capture.finish(captured, "remplace toux par fièvre", confirm);
    expect(seen).toEqual(expected);
  });
});
