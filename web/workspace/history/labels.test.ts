import { describe, expect, it } from "vitest";
import { formatPlayerTime, formatPlayerTimes } from "./audio";
import {
  formatAssistantEditSummary,
  parseAssistantEditSummary,
  type AppliedEdit,
} from "./edit-summary";
import { formatHistoryDate, historyPreview, waveformBars } from "./labels";

describe("waveformBars", () => {
  it("draws the same bars from the same id, within [0.18, 1]", () => {
    const bars = waveformBars("rec-1");
    expect(bars.slice(0, 3).map((b) => b.toFixed(4))).toEqual(["0.2902", "0.7702", "0.7895"]);
    expect(bars).toHaveLength(20);
    expect(bars.every((b) => b >= 0.18 && b <= 1)).toBe(true);
    expect(waveformBars("rec-1", 5)).toEqual(bars.slice(0, 5));
    expect(waveformBars("rec-2")).not.toEqual(bars);
    expect(waveformBars("é😀")).toHaveLength(20);
  });
});

describe("texts of the history", () => {
  it.each([
    [0, 0, "0:00 / 0:00"],
    [65.9, 600, "1:05 / 10:00"],
    [-3, Number.NaN, "0:00 / 0:00"],
  ])("shows player times %s / %s", (position, duration, text) => {
    expect(formatPlayerTimes(position, duration)).toBe(text);
  });

  it("formats dates in local time and shows unreadable ones as given", () => {
    const at = new Date(2026, 0, 5, 9, 7);
    expect(formatHistoryDate(at.toISOString())).toBe("05/01/2026 09:07");
    expect(formatHistoryDate("hier")).toBe("hier");
    expect(formatPlayerTime(3599)).toBe("59:59");
  });

  it.each([
    ["  un   texte\n court ", 140, "un texte court"],
    ["abc def", 4, "abc…"],
    [formatAssistantEditSummary("Mets  au pluriel", []), 140, "Modif. : Mets au pluriel"],
    [
      formatAssistantEditSummary("", [{ oldText: "a", newText: "b" }]),
      140,
      "Modification Assistant IA",
    ],
    [formatAssistantEditSummary("x".repeat(200), []), 20, `Modif. : ${"x".repeat(11)}…`],
  ])("previews %j", (text, max, preview) => {
    expect(historyPreview(text, max)).toBe(preview);
  });
});

describe("edit summary", () => {
  it("writes one line per effective edit", () => {
    const edits: AppliedEdit[] = [
      { oldText: "", newText: " ajouté\n ici " },
      { oldText: "retiré", newText: "" },
      { oldText: "ancien", newText: "nouveau" },
      { oldText: "", newText: "" },
      { oldText: "y".repeat(170), newText: "z" },
    ];
    expect(formatAssistantEditSummary("  Corrige  ", edits).split("\n")).toEqual([
      "--- modification assistant ---",
      "Instruction : Corrige",
      "",
      "Modifications :",
      "• + « ajouté ici »",
      "• − « retiré »",
      "• « ancien » → « nouveau »",
      `• « ${"y".repeat(160)}… » → « z »`,
    ]);
    expect(formatAssistantEditSummary("Rien", [{ oldText: "", newText: "" }])).toMatch(
      /Modifications :\n• \(aucune\)$/,
    );
  });

  it("reads the instruction and the body back", () => {
    const text = formatAssistantEditSummary("Mets le titre en gras", [
      { oldText: "", newText: "x" },
    ]);
    expect(parseAssistantEditSummary(`  ${text}  `)).toEqual({
      instruction: "Mets le titre en gras",
      body: "Modifications :\n• + « x »",
    });
    expect(parseAssistantEditSummary("Instruction : rien")).toBeNull();
    const table: [string, { instruction: string; body: string }][] = [
      [
        "--- modification assistant ---\nInstruction :  a\nsuite\nÉtat",
        { instruction: "a\nsuite", body: "État" },
      ],
      ["--- modification assistant ---\nInstruction:b", { instruction: "b", body: "" }],
      ["--- modification assistant ---\nAutre chose", { instruction: "", body: "Autre chose" }],
    ];
    for (const [input, expected] of table)
      expect(parseAssistantEditSummary(input)).toEqual(expected);
  });
});
