import { describe, expect, it } from "vitest";
import { diffWords, DIFF_TOKEN_LIMIT, type DiffSegment } from "./diff-words";
import { acceptDiffHtml, rejectDiffHtml, renderDiffHtml } from "./diff-html";
import { locateEdit, normalizeForMatch } from "./locate-edit";

const rebuild = (segments: DiffSegment[], side: "old" | "new") =>
  segments
    .filter((s) => s.kind === "equal" || s.kind === (side === "old" ? "removed" : "added"))
    .map((s) => s.text)
    .join("");

describe("diffWords", () => {
  it.each<[string, string, DiffSegment[]]>([
    ["", "", []],
    ["a b", "a b", [{ kind: "equal", text: "a b" }]],
    ["", "a", [{ kind: "added", text: "a" }]],
    ["a", "", [{ kind: "removed", text: "a" }]],
    [
      "le patient va bien",
      "le patient va mal",
      [
        { kind: "equal", text: "le patient va " },
        { kind: "removed", text: "bien" },
        { kind: "added", text: "mal" },
      ],
    ],
    [
      "A  B C",
      "X  B Y",
      [
        { kind: "removed", text: "A" },
        { kind: "added", text: "X" },
        { kind: "equal", text: "  B " },
        { kind: "removed", text: "C" },
        { kind: "added", text: "Y" },
      ],
    ],
    [
      "A C",
      "X Y",
      [
        { kind: "removed", text: "A C" },
        { kind: "added", text: "X Y" },
      ],
    ],
  ])("%j → %j", (before, after, expected) => {
    expect(diffWords(before, after)).toEqual(expected);
  });

  it("treats white-space runs as equal with looseWhitespace, keeping the old ones", () => {
    expect(diffWords("a  b", "a b", { looseWhitespace: true })).toEqual([
      { kind: "equal", text: "a  b" },
    ]);
    expect(diffWords("a  b", "a b")).not.toEqual([{ kind: "equal", text: "a  b" }]);
  });

  it("diffs by sentence above the token limit and replaces whole texts past the sentence limit", () => {
    const sentence = (i: number) => `Phrase numéro ${i} du compte rendu. `;
    const before = Array.from({ length: 60 }, (_, i) => sentence(i)).join("");
    const after = before.replace("numéro 30 du", "numéro trente du");
    const segments = diffWords(before, after);
    expect(segments.filter((s) => s.kind !== "equal")).toEqual([
      { kind: "removed", text: "30" },
      { kind: "added", text: "trente" },
    ]);
    // No sentence end anywhere: cutting shortens nothing, so the middle is replaced whole.
    const words = Array.from({ length: DIFF_TOKEN_LIMIT }, (_, i) => `m${i}`).join(" ");
    const changed = diffWords(`a ${words} z`, `a ${words.replace("m7 ", "x ")} z`);
    expect(changed.map((s) => s.kind)).toEqual(["equal", "removed", "added", "equal"]);
  });

  it("rebuilds both texts with no two adjacent segments of one kind (property)", () => {
    let seed = 42;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    const vocabulary = ["le", "la", "patient", "va", "bien", ".", "\n", " ", "  ", "é", "mal;"];
    const text = (max: number) =>
      Array.from(
        { length: Math.floor(random() * max) },
        () => vocabulary[Math.floor(random() * vocabulary.length)]! + (random() < 0.6 ? " " : ""),
      ).join("");
    for (let round = 0; round < 400; round += 1) {
      const before = text(round % 10 === 0 ? 300 : 30);
      const after = random() < 0.3 ? before : text(round % 10 === 0 ? 300 : 30);
      for (const looseWhitespace of [false, true]) {
        const segments = diffWords(before, after, { looseWhitespace });
        expect(rebuild(segments, "old")).toBe(before);
        if (!looseWhitespace) expect(rebuild(segments, "new")).toBe(after);
        segments.forEach((segment, at) => {
          expect(segment.text).not.toBe("");
          if (at > 0) expect(segments[at - 1]!.kind).not.toBe(segment.kind);
        });
      }
    }
  });
});

describe("locateEdit", () => {
  it.each([
    [
      "exact",
      "Le patient va bien.",
      { anchorBefore: "patient ", oldText: "va", newText: "" },
      "va",
    ],
    [
      "extra spaces",
      "Le  patient\u00A0 va bien.",
      { anchorBefore: "Le patient ", oldText: "va bien", newText: "x" },
      "va bien",
    ],
    [
      "curly quotes",
      "Il dit \u201Cnon\u201D et l\u2019arrêt.",
      { anchorBefore: "", oldText: '"non" et l\'arrêt', newText: "x" },
      "\u201Cnon\u201D et l\u2019arrêt",
    ],
    [
      "zero-width characters",
      "Toux sè\u200Bche depuis hier",
      { anchorBefore: "Toux ", oldText: "sèche", newText: "x" },
      "sè\u200Bche",
    ],
  ])("finds the passage despite %s", (_name, text, edit, found) => {
    const span = locateEdit(text, edit)!;
    expect(text.slice(span.start, span.end)).toBe(found);
  });

  it("puts an anchored insertion right after the anchor's last character", () => {
    const text = "Examen   normal ce jour.";
    const span = locateEdit(text, { anchorBefore: "Examen normal", oldText: "", newText: "!" });
    expect(span).toEqual({ start: 15, end: 15 });
  });

  it.each([
    [
      { anchorBefore: "", oldText: "", newText: "x" },
      { start: 0, end: 0 },
    ],
    [{ anchorBefore: "absent ", oldText: "texte", newText: "x" }, null],
    [{ anchorBefore: "", oldText: "\u200B", newText: "x" }, null],
  ])("%j gives %j", (edit, expected) => {
    expect(locateEdit("Un texte.", edit)).toEqual(expected);
  });

  it("maps every normalised character back to its source", () => {
    expect(normalizeForMatch("a \u200B b\u00AD\u2019")).toEqual({
      text: "a b'",
      starts: [0, 1, 4, 6],
      ends: [1, 4, 5, 7],
    });
  });
});

describe("renderDiffHtml, acceptDiffHtml, rejectDiffHtml", () => {
  const baseline = "Le patient va bien.\n\nRevoir dans un mois.";

  it.each([
    [
      "a refined replacement",
      [{ anchorBefore: "", oldText: "patient va bien", newText: "patient va mal" }],
      '<p>Le patient va <del class="diff-del">bien</del><ins class="diff-ins">mal</ins>.</p><p>Revoir dans un mois.</p>',
    ],
    [
      "overlapping edits: the first by start only",
      [
        { anchorBefore: "Le ", oldText: "patient va", newText: "malade" },
        { anchorBefore: "patient ", oldText: "va bien", newText: "est" },
      ],
      '<p>Le <del class="diff-del">patient va</del><ins class="diff-ins">malade</ins> bien.</p><p>Revoir dans un mois.</p>',
    ],
    [
      "an edit not found, the other shown",
      [
        { anchorBefore: "", oldText: "introuvable", newText: "x" },
        { anchorBefore: "dans un ", oldText: "", newText: "seul " },
      ],
      '<p>Le patient va bien.</p><p>Revoir dans un <ins class="diff-ins">seul </ins>mois.</p>',
    ],
    [
      "a deletion across a newline: one del with a br, one paragraph",
      [{ anchorBefore: "", oldText: "bien.\n\nRevoir", newText: "" }],
      '<p>Le patient va <del class="diff-del">bien.<br><br>Revoir</del> dans un mois.</p>',
    ],
    [
      "markers already in the texts never become tags",
      [{ anchorBefore: "", oldText: "bien", newText: "\uE013<b>\uE012" }],
      '<p>Le patient va <del class="diff-del">bien</del><ins class="diff-ins">&lt;b&gt;</ins>.</p><p>Revoir dans un mois.</p>',
    ],
  ])("%s", (_name, edits, expected) => {
    expect(renderDiffHtml(baseline, edits)).toBe(expected);
  });

  it("accepts or rejects every proposal", () => {
    const html = '<p>a <DEL class="diff-del">b<br>c</DEL><ins class="diff-ins">d</ins> e</p>';
    expect(acceptDiffHtml(html)).toBe("<p>a d e</p>");
    expect(rejectDiffHtml(html)).toBe("<p>a b<br>c e</p>");
  });
});
