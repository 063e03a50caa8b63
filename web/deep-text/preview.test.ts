import { describe, expect, it } from "vitest";
import { buildEditPreview, summarizeEdits, truncateOneLine } from "./preview";

const replace = (n: number) => ({ anchorBefore: "", oldText: `a${n}`, newText: `b${n}` });

describe("summarizeEdits", () => {
  it("writes one line per kind of edit, skipping empty ones", () => {
    expect(
      summarizeEdits([
        { anchorBefore: "x", oldText: "", newText: "toux  sèche" },
        { anchorBefore: "", oldText: "fièvre", newText: "" },
        { anchorBefore: "", oldText: "", newText: "" },
        { anchorBefore: "", oldText: "5 mg", newText: "10\nmg" },
      ]),
    ).toBe("+ « toux sèche »\n\u2212 « fièvre »\n« 5 mg » → « 10 mg »");
    expect(summarizeEdits([{ anchorBefore: "a", oldText: "", newText: "" }])).toBe(
      "Aucune modification",
    );
  });

  it("shows twelve of 14 edits and ends with +2 autres", () => {
    const lines = summarizeEdits(Array.from({ length: 14 }, (_, i) => replace(i + 1))).split("\n");
    expect(lines.slice(-2)).toEqual(["« a12 » → « b12 »", "+2 autres"]);
    expect(lines).toHaveLength(13);
    expect(
      summarizeEdits(Array.from({ length: 13 }, (_, i) => replace(i))).endsWith("+1 autre"),
    ).toBe(true);
  });
});

describe("truncateOneLine", () => {
  it.each([
    ["  un\n\tdeux  ", 90, "un deux"],
    ["abcdef", 3, "abc…"],
    ["abc", 3, "abc"],
    ["😀😀😀😀", 2, "😀😀…"],
  ])("%j at %i → %j", (text, max, expected) => {
    expect(truncateOneLine(text, max)).toBe(expected);
  });
});

describe("buildEditPreview", () => {
  const window = "Motif : toux depuis trois jours. Toux sèche.";

  it.each([
    [
      "anchor and old text",
      { anchorBefore: "Motif : ", oldText: "toux", newText: "fièvre" },
      { kind: "replace", context: "Motif :", contextAfter: "depuis trois jours. Toux sèche." },
    ],
    [
      "the old text alone when anchor + old text is not found",
      { anchorBefore: "Plainte : ", oldText: "sèche", newText: "grasse" },
      { kind: "replace", context: "Motif : toux depuis trois jours. Toux", contextAfter: "." },
    ],
    [
      "an insertion right after its anchor",
      { anchorBefore: "trois jours.", oldText: "", newText: " Fébrile." },
      { kind: "insert", context: "Motif : toux depuis trois jours.", contextAfter: "Toux sèche." },
    ],
    [
      "an insertion whose anchor is not in the window",
      { anchorBefore: "Conclusion :", oldText: "", newText: "RAS" },
      { kind: "insert", context: "Conclusion :", contextAfter: "" },
    ],
    [
      "a deletion nowhere in the window",
      { anchorBefore: "", oldText: "absent", newText: "" },
      { kind: "delete", context: "", contextAfter: "" },
    ],
  ])("locates %s", (_, edit, expected) => {
    const [item] = buildEditPreview([edit], window);
    expect(item).toMatchObject({
      index: 1,
      contextTruncated: false,
      contextAfterTruncated: false,
      ...expected,
    });
  });

  it("keeps the anchor's last 180 characters, and cuts the text after to 180", () => {
    const anchor = `${"a".repeat(200)}\n`;
    const [lost] = buildEditPreview([{ anchorBefore: anchor, oldText: "", newText: "x" }], "");
    expect(lost).toMatchObject({ context: "a".repeat(180), contextTruncated: true });
    const [found] = buildEditPreview(
      [{ anchorBefore: "", oldText: "début", newText: "fin" }],
      `début ${"b".repeat(181)}`,
    );
    expect(found).toMatchObject({ contextAfter: "b".repeat(180), contextAfterTruncated: true });
    expect(found?.segments).toEqual([
      { kind: "removed", text: "début" },
      { kind: "added", text: "fin" },
    ]);
  });

  it("numbers the first twelve effective edits", () => {
    const edits = [
      { anchorBefore: "", oldText: "", newText: "" },
      ...Array.from({ length: 14 }, (_, i) => replace(i)),
    ];
    expect(buildEditPreview(edits, "").map((item) => item.index)).toEqual(
      Array.from({ length: 12 }, (_, i) => i + 1),
    );
  });
});
