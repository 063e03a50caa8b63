import { describe, expect, it } from "vitest";
import {
  documentPreview,
  htmlBlocksToText,
  toEditorHtml,
  escapeHtml,
  htmlToPlainText,
  isDocumentEmpty,
  isUntitled,
  modeToRecordKind,
  needsGeneratedTitle,
  normalizeTitle,
  occupancySlotForMode,
  plainTextToHtml,
} from "./text";
import { isDraftDocument } from "./drafts";

describe("htmlToPlainText", () => {
  it.each([
    ["", ""],
    ["<p>x</p><p>y</p>", "x\ny"],
    ["a<br>b<BR/>c<br />d", "a\nb\nc\nd"],
    ["<h1>T</h1><ul><li>un</li><li>deux</li></ul><blockquote>q</blockquote>", "T\nun\ndeux\nq"],
    ["<p><strong>gras</strong> et <em>it</em></p>", "gras et it"],
    ["&lt;b&gt; &AMP; &quot;x&quot; &#39;y&#39;&nbsp;z", "<b> & \"x\" 'y' z"],
    // A typed "&lt;" must come back as typed, not as "<".
    ["&amp;lt;", "&lt;"],
    ["<p>a   </p><p></p><p></p><p></p><p>b</p>", "a\n\nb"],
    ["a\u00a0b", "a b"],
  ])("%j → %j", (html, text) => {
    expect(htmlToPlainText(html)).toBe(text);
  });
});

describe("plainTextToHtml and escapeHtml", () => {
  it.each([
    ["", "<p></p>"],
    ["  \r\n ", "<p></p>"],
    ["a\n\nb\nc", "<p>a</p><p>b<br>c</p>"],
    ["a\r\n\r\n\r\nb", "<p>a</p><p>b</p>"],
    ['1 < 2 & "x" l\'eau', "<p>1 &lt; 2 &amp; &quot;x&quot; l'eau</p>"],
  ])("%j → %j", (text, html) => {
    expect(plainTextToHtml(text)).toBe(html);
  });

  it("the text comes back as typed, entities and tags included", () => {
    const typed = 'a\n1 &lt; 2 & <b>"x"</b>';
    expect(htmlToPlainText(plainTextToHtml(typed))).toBe(typed);
    expect(escapeHtml('<a href="x">&\'')).toBe("&lt;a href=&quot;x&quot;&gt;&amp;'");
  });
});

describe("titles, emptiness, previews, drafts", () => {
  it.each([
    [undefined, "Sans titre", true],
    ["   ", "Sans titre", true],
    ["  Lettre  ", "Lettre", false],
    [" Sans titre ", "Sans titre", true],
  ])("title %j → %j", (title, normalized, untitled) => {
    expect(normalizeTitle(title)).toBe(normalized);
    expect(isUntitled(title)).toBe(untitled);
  });

  it.each([
    ["", "texte", true],
    ["Lettre", "texte", false],
    ["", "\u00a0 ", false],
  ])("needsGeneratedTitle(%j, %j) → %s", (title, body, expected) => {
    expect(needsGeneratedTitle(title, body)).toBe(expected);
  });

  it.each([
    ["<p></p>", undefined, true],
    ["<p> &nbsp; </p>", undefined, true],
    ["<p>x</p>", undefined, false],
    ["<p>x</p>", "  ", true],
  ])("isDocumentEmpty(%j, %j) → %s", (html, text, empty) => {
    expect(isDocumentEmpty(html, text)).toBe(empty);
  });

  it("previews collapse whitespace and cut at the limit", () => {
    expect(documentPreview("<p>a\n  b</p><p>c</p>")).toBe("a b c");
    expect(documentPreview("<p>abc def ghi</p>", 8)).toBe("abc def…");
    expect(documentPreview("<p>abcdefgh</p>", 8)).toBe("abcdefgh");
  });

  it.each([
    [{ status: "draft", title: "Lettre", htmlContent: "<p>x</p>", textContent: "x" }, true],
    [{ status: "ready", title: "Lettre", htmlContent: "<p></p>", textContent: "" }, false],
    [{ status: "ready", title: " ", htmlContent: "<p></p>", textContent: "" }, true],
    [{ status: "ready", title: "Sans titre", htmlContent: "<p>x</p>", textContent: "x" }, false],
  ] as const)("isDraftDocument(%j) → %s", (record, draft) => {
    expect(isDraftDocument(record)).toBe(draft);
  });

  it.each([
    ["consultation", "ambient", "ambient_transcription"],
    ["assistant", "classic", "assistant"],
    ["dictation", "classic", "voice_dictation"],
    ["autre", "classic", "voice_dictation"],
  ])("mode %s → slot %s, record kind %s", (mode, slot, kind) => {
    expect(occupancySlotForMode(mode)).toBe(slot);
    expect(modeToRecordKind(mode)).toBe(kind);
  });
});

describe("framework texts", () => {
  it.each([
    ["", ""],
    ["   ", ""],
    ["a\nb\n\nc", "<p>a<br>b</p><p>c</p>"],
    ["x < y & z\r\n\r\n  fin  ", "<p>x &lt; y &amp; z</p><p>  fin</p>"],
    ["<p>{âge}</p>", "<p>{âge}</p>"],
  ])("toEditorHtml(%j)", (text, html) => {
    expect(toEditorHtml(text)).toBe(html);
  });

  it.each([
    ["", ""],
    ["  texte brut  ", "texte brut"],
    ["<ul><li><p>un</p></li><li><p>deux</p></li></ul>", "un\ndeux"],
    ["<h2>Motif</h2><p>a<br>b</p>\n\n<p>   </p><p>c &amp; d</p>", "Motif\na\nb\nc & d"],
  ])("htmlBlocksToText(%j)", (text, plain) => {
    expect(htmlBlocksToText(text)).toBe(plain);
  });
});
