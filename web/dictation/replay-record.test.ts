import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../account";
import { ToastStore } from "../shared/ui";
import type { HistoryEntry } from "../workspace";
import type { OpenDocumentHandle } from "./open-document";
import { historyEntry } from "./testing/history-entry";
import { replayRecordIntoDocument, type ReplayOptions } from "./replay-record";

const NOW = Date.parse("2026-03-02T10:00:00Z");

const entry = historyEntry;
const kept = { audioUrl: "http://service.test/a", audioExpiresAt: "2026-03-02T12:00:00Z" };

/** A document whose calls are written down in a line each. */
function documentWith(text: string) {
  const calls: string[] = [];
  const handle = {
    documentId: "doc-1",
    getPlainText: () => text,
    setLivePartial: (t: string | null) => calls.push(`partial:${t}`),
    fill: (t: string) => calls.push(`fill:${t}`),
    proposeDiffs: (edits: unknown, label: string) =>
      calls.push(`diffs:${label}:${JSON.stringify(edits)}`),
  } as unknown as OpenDocumentHandle;
  return { handle, calls };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  ToastStore.setState({ toasts: [] });
});

afterEach(() => vi.useRealTimers());

describe("replayRecordIntoDocument", () => {
  const retried = entry({ ...kept, status: "success", finalText: "Texte relancé." });
  const cases: {
    name: string;
    record: HistoryEntry;
    doc: string | null;
    retry?: () => Promise<unknown>;
    result: string | false;
    calls: string[];
  }[] = [
    {
      name: "kept audio is transcribed again before it fills an empty document",
      record: entry({ ...kept, finalText: "ancien" }),
      doc: " \n",
      result: "fill",
      calls: ["partial:null", "fill:Texte relancé."],
    },
    {
      name: "a failed retry keeps the record as read, and a text is proposed as one edit",
      record: entry({ ...kept, rawTranscript: " brut " }),
      doc: "Mon texte",
      retry: async () => Promise.reject(new ApiError(500, "panne")),
      result: "diffs",
      calls: [
        "partial:null",
        'diffs:Rejouer:[{"anchorBefore":"","oldText":"Mon texte","newText":"brut"}]',
      ],
    },
    {
      name: "expired audio replays the stored text without a retry",
      record: entry({ finalText: "Mon texte " }),
      doc: "Mon texte",
      retry: async () => Promise.reject(new Error("no retry expected")),
      result: false,
      calls: ["partial:null"],
    },
    { name: "no text", record: entry(), doc: "", result: false, calls: [] },
    {
      name: "no open document",
      record: entry({ finalText: "x" }),
      doc: null,
      result: false,
      calls: [],
    },
  ];

  it.each(cases)("$name", async ({ record, doc, retry, result, calls }) => {
    const document = doc === null ? null : documentWith(doc);
    const retrySpy = vi.fn(retry ?? (async () => ({})));
    const options: ReplayOptions = {
      handle: document?.handle ?? null,
      getEntry: vi
        .fn(async () => record)
        .mockResolvedValueOnce(record)
        .mockResolvedValue(retried),
      retry: { retry: retrySpy },
    };
    expect(await replayRecordIntoDocument("rec-1", options)).toBe(result);
    expect(document?.calls ?? []).toEqual(calls);
    expect(retrySpy).toHaveBeenCalledTimes(record.audioUrl ? 1 : 0);
    const failed = ToastStore.getState().toasts.map((t) => `${t.title}|${t.description}`);
    expect(failed).toEqual(
      result
        ? []
        : ["Rejeu impossible|Cette transcription n’a pas pu être relancée sur le document."],
    );
  });
});
