import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DEEP_TEXT_JOURNAL_KEY,
  DeepTextDiagnosticsStore,
  recordDeepTextIssue,
  setJournalClock,
} from "./deep-text-journal";
import { DeepTextDiagnosticsPanel } from "./deep-text-journal-panel";

const journal = () => DeepTextDiagnosticsStore.getState();

beforeEach(() => {
  journal().reset();
  setJournalClock(() => new Date(2026, 2, 4, 9, 5).getTime());
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the voice-edit journal", () => {
  it("keeps the latest 50 events while every count keeps growing", () => {
    for (let i = 0; i < 51; i += 1) recordDeepTextIssue(i === 0 ? "no-edits" : "applied", i);
    expect(journal().counts).toEqual({ "no-edits": 1, applied: 50 });
    expect(journal().events).toHaveLength(50);
    expect(journal().events[0]).toMatchObject({ issue: "applied", durationMs: 50 });
    expect(journal().events.some((e) => e.issue === "no-edits")).toBe(false);
    recordDeepTextIssue("cancelled");
    expect(journal().events[0]).toEqual({ at: expect.any(Number), issue: "cancelled" });
  });

  it("lists by count then code, labels unknown codes by themselves, and ends with the newest", () => {
    for (const issue of [
      "cancelled",
      "applied",
      "failed:later-kind",
      "cancelled",
      "applied",
      "applied",
      "cancelled",
    ])
      recordDeepTextIssue(issue);
    recordDeepTextIssue("capture:no-content", 12_345);
    render(<DeepTextDiagnosticsPanel />);
    const rows = screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(rows).toEqual([
      "Modification appliquée3",
      "Annulée3",
      "Lecture — aucun texte sous le curseur1",
      "failed:later-kind1",
    ]);
    expect(screen.getByText(/au total/).textContent).toBe(
      "8 cycles au total. Dernier : 04/03 09:05 · 12.3 s",
    );
    fireEvent.click(screen.getByRole("button", { name: "Effacer" }));
    expect(screen.getByText(/Aucune modification vocale enregistrée/)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Effacer" })).toBeNull();
  });

  it.each([
    ["not JSON", "{oops"],
    ["a wrong shape", JSON.stringify({ state: { counts: [1], events: "x" } })],
    [
      "bad entries among good ones",
      JSON.stringify({
        state: {
          counts: { applied: 2, cancelled: "3", "failed:new": -1 },
          events: [{ at: 5, issue: "applied", durationMs: "x" }, { issue: 3 }, null],
        },
      }),
    ],
  ])("reads a stored journal with %s without failing", async (_, stored) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    localStorage.setItem(DEEP_TEXT_JOURNAL_KEY, stored);
    await DeepTextDiagnosticsStore.persist.rehydrate();
    const { counts, events } = journal();
    const good = stored.includes("durationMs");
    expect(counts).toEqual(good ? { applied: 2 } : {});
    expect(events).toEqual(good ? [{ at: 5, issue: "applied" }] : []);
    recordDeepTextIssue("applied");
    expect(journal().counts.applied).toBe(good ? 3 : 1);
  });
});
