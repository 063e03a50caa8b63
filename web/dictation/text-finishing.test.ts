import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError, type apiFetch } from "../account";
import { ToastStore } from "../shared/ui";
import { createAssistantClient } from "./assistant-client";
import { setOpenDocumentHandle, type OpenDocumentHandle } from "./open-document";
import {
  assistantWarningText,
  finishDictationText,
  persistHistoryText,
  retryAssistantFormatting,
  retryRestructure,
  type AssistantWarning,
} from "./text-finishing";

type Answer = "ok" | "empty" | "422" | "500" | "404" | "offline";

const ANSWERS: Record<Answer, () => unknown> = {
  ok: () => ({ text: "  Motif : toux.  " }),
  empty: () => ({ text: "   " }),
  "422": () => {
    throw new ApiError(422, '{"code":"ORVANE_OUTPUT_REJECTED","details":{"reason":"r"}}');
  },
  "500": () => {
    throw new ApiError(500, "{}");
  },
  "404": () => {
    throw new ApiError(404, "{}");
  },
  offline: () => {
    throw new TypeError("fetch failed");
  },
};

function clientFor(answer: Answer) {
  const fetcher = vi.fn(async () => ANSWERS[answer]()) as unknown as typeof apiFetch;
  return createAssistantClient(fetcher);
}

const quiet = () => vi.spyOn(console, "warn").mockImplementation(() => undefined);

describe("finishDictationText", () => {
  beforeEach(() => {
    quiet();
  });
  afterEach(() => vi.restoreAllMocks());

  const RAW = "  toux depuis trois jours ";
  const T = "toux depuis trois jours";
  const AI = "Motif : toux.";

  // answer, record, shown, delta, warning, persisted text (none: no save)
  const table: [
    Answer,
    string | null,
    string,
    string | null,
    AssistantWarning | null,
    string | null,
  ][] = [
    ["ok", "rec", AI, AI, null, AI],
    ["ok", null, AI, AI, "persist-missing", null],
    ["empty", "rec", T, T, "assistant-empty", T],
    ["empty", null, T, T, "assistant-empty", null],
    ["422", "rec", T, null, "assistant-rejected", null],
    ["422", null, T, null, "assistant-rejected", null],
    ["500", "rec", T, T, "assistant-failed", T],
    ["500", null, T, T, "assistant-failed", null],
    // A missing endpoint or no connection: the transcript stays, nothing local is made up.
    ["404", "rec", T, T, "assistant-failed", T],
    ["404", null, T, T, "assistant-failed", null],
    ["offline", "rec", T, T, "assistant-failed", T],
    ["offline", null, T, T, "assistant-failed", null],
  ];

  it.each(table)(
    "assistant mode, answer %s, record %s",
    async (answer, recordId, shown, delta, warning, persisted) => {
      const persist = vi.fn(async () => null);
      const stage = vi.fn();
      const bumpHistoryVersion = vi.fn();
      const outcome = await finishDictationText(
        { recordId, mode: "assistant", rawText: RAW },
        { client: clientFor(answer), persist, stage, bumpHistoryVersion },
      );
      expect(outcome).toEqual({ document: shown, recordId, delta, warning });
      expect(persist.mock.calls).toEqual(
        persisted === null ? [] : [[recordId, persisted, "assistant"]],
      );
      expect(stage.mock.calls).toEqual([["structuring"], ["done"]]);
      expect(bumpHistoryVersion).toHaveBeenCalledTimes(1);
      expect(outcome.document).not.toMatch(/Antécédents|Clinique|Conclusion/);
    },
  );

  const EVERY_ANSWER: Answer[] = ["ok", "empty", "422", "500", "404", "offline"];
  it.each(
    EVERY_ANSWER.flatMap(
      (answer) =>
        [
          [answer, "rec"],
          [answer, null],
        ] as const,
    ),
  )(
    "dictation mode never asks the assistant nor saves (answer %s, record %s)",
    async (answer, recordId) => {
      const client = clientFor(answer);
      const restructure = vi.spyOn(client, "restructure");
      const persist = vi.fn(async () => null);
      const stage = vi.fn();
      const outcome = await finishDictationText(
        { recordId, mode: "dictation", rawText: RAW },
        { client, persist, stage, bumpHistoryVersion: vi.fn() },
      );
      expect(outcome).toEqual({ document: T, recordId, delta: T, warning: null });
      expect(restructure).not.toHaveBeenCalled();
      expect(persist).not.toHaveBeenCalled();
      expect(stage.mock.calls).toEqual([["done"]]);
    },
  );

  it("keeps the assistant's warning over a failed save, and reports the save otherwise", async () => {
    const persist = vi.fn(async () => "persist-failed" as const);
    const deps = { persist, stage: vi.fn(), bumpHistoryVersion: vi.fn() };
    const empty = await finishDictationText(
      { recordId: "rec", mode: "assistant", rawText: "a" },
      { ...deps, client: clientFor("empty") },
    );
    expect(empty.warning).toBe("assistant-empty");
    const ok = await finishDictationText(
      { recordId: "rec", mode: "assistant", rawText: "a" },
      { ...deps, client: clientFor("ok") },
    );
    expect(ok.warning).toBe("persist-failed");
  });
});

describe("assistantWarningText", () => {
  it("offers the retry only where it is possible", () => {
    expect(assistantWarningText("assistant-failed")).toEqual({
      title: "Mise en forme IA indisponible",
      text: "Texte brut conservé. Utilisez « Relancer » pour refaire la mise en forme.",
    });
    expect(assistantWarningText("assistant-failed", false).text).toBe(
      "Texte brut conservé. Ouvrez un document puis redictez pour refaire la mise en forme.",
    );
    expect(assistantWarningText("persist-failed", false).title).toBe("Sauvegarde différée");
  });
});

describe("persistHistoryText", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    quiet();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const failing = (error: unknown) => vi.fn(async () => Promise.reject(error));

  it("gives up after three server errors and 1,200 ms of waiting", async () => {
    const update = failing(new ApiError(500, ""));
    let result: string | null | undefined;
    void persistHistoryText("r1", "texte", "assistant", update).then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(1_199);
    expect(update).toHaveBeenCalledTimes(2);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(update).toHaveBeenCalledTimes(3);
    expect(result).toBe("persist-failed");
    expect(console.warn).toHaveBeenLastCalledWith(
      "[orvane:session] persistance de l’historique échouée",
      {
        mode: "assistant",
        recordPresent: true,
        attempt: 3,
        attempts: 3,
        status: 500,
        family: "server",
      },
    );
  });

  it.each([
    ["a 400 gives up at once", new ApiError(400, ""), 1, "client"],
    ["no connection is retried", new TypeError("fetch failed"), 3, "network"],
  ])("%s", async (_name, error, calls, family) => {
    const update = failing(error);
    const result = persistHistoryText("r2", "texte", "assistant", update);
    await vi.advanceTimersByTimeAsync(1_200);
    expect(await result).toBe("persist-failed");
    expect(update).toHaveBeenCalledTimes(calls);
    expect(console.warn).toHaveBeenLastCalledWith(
      expect.any(String),
      expect.objectContaining({ family }),
    );
  });

  it("ends the older write's retries when a newer one is asked, and runs the newer after it", async () => {
    const order: string[] = [];
    const update = vi.fn(async (_id: string, change: { finalText: string }) => {
      order.push(change.finalText);
      if (change.finalText === "ancien") throw new ApiError(503, "");
    });
    const first = persistHistoryText("r3", "ancien", "assistant", update);
    await vi.advanceTimersByTimeAsync(0);
    const second = persistHistoryText("r3", "nouveau", "assistant", update);
    expect(await first).toBeNull();
    expect(await second).toBeNull();
    expect(order).toEqual(["ancien", "nouveau"]);
  });

  it("keeps writes of different records apart", async () => {
    const update = vi.fn(async (id: string) => {
      if (id === "bad") throw new ApiError(500, "");
    });
    const bad = persistHistoryText("bad", "a", "assistant", update);
    expect(await persistHistoryText("good", "b", "assistant", update)).toBeNull();
    await vi.advanceTimersByTimeAsync(1_200);
    expect(await bad).toBe("persist-failed");
  });
});

describe("Relancer", () => {
  beforeEach(() => {
    quiet();
    ToastStore.setState({ toasts: [] });
  });
  afterEach(() => {
    setOpenDocumentHandle(null);
    vi.restoreAllMocks();
  });

  function openDocument(text: string) {
    const handle = {
      documentId: "doc",
      getPlainText: () => text,
      proposeDiffs: vi.fn(),
    } as unknown as OpenDocumentHandle;
    setOpenDocumentHandle(handle);
    return handle;
  }
  const titles = () => ToastStore.getState().toasts.map((t) => t.title);

  it.each([
    ["ok", { text: "Motif : toux." }],
    ["empty", { error: "empty" }],
    ["422", { error: "refused" }],
    ["500", { error: "server" }],
    ["404", { error: "unknown" }],
    ["offline", { error: "network" }],
  ] as [Answer, unknown][])("retryRestructure classifies %s", async (answer, expected) => {
    expect(await retryRestructure("toux", "rec", clientFor(answer))).toEqual(expected);
  });

  it("proposes the answer in place of the transcript as located edits", async () => {
    const handle = openDocument("toux depuis hier");
    expect(await retryAssistantFormatting("toux depuis hier", "rec", clientFor("ok"))).toBe(true);
    expect(handle.proposeDiffs).toHaveBeenCalledWith(
      [{ anchorBefore: "", oldText: "toux depuis hier", newText: "Motif : toux." }],
      "Mise en forme IA",
    );
  });

  it.each([
    ["no document", null, "ok", "Aucun document ouvert", false],
    ["an empty answer", "toux", "empty", "Mise en forme IA impossible", false],
    ["a refusal", "toux", "422", "Mise en forme IA impossible", false],
    ["a missing endpoint", "toux", "404", "Mise en forme IA toujours indisponible", true],
  ] as [string, string | null, Answer, string, boolean][])(
    "says so for %s",
    async (_name, text, answer, title, action) => {
      if (text !== null) openDocument(text);
      expect(await retryAssistantFormatting("toux", "rec", clientFor(answer))).toBe(false);
      expect(titles()).toEqual([title]);
      expect(Boolean(ToastStore.getState().toasts[0]?.action)).toBe(action);
    },
  );
});
