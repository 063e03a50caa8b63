import { describe, expect, it } from "vitest";
import { htmlBlocksToText, looksLikeHtml, toEditorHtml } from "./ai-text";

describe("toEditorHtml", () => {
  it.each<[string, string | null | undefined, string]>([
    ["nothing", undefined, ""],
    ["a blank text", " \n\t", ""],
    ["lines and paragraphs", "a\nb\n\nc", "<p>a<br>b</p><p>c</p>"],
    ["CR LF and runs of blank lines", "\r\n a\r\n\r\n\r\nb \r\n", "<p>a</p><p>b</p>"],
    ["markup characters", "x < y && z > 0", "<p>x &lt; y &amp;&amp; z &gt; 0</p>"],
    ["quotes as they are", `il dit "non"`, `<p>il dit "non"</p>`],
    ["HTML as it is", "<h2>Motif</h2><p>toux</p>", "<h2>Motif</h2><p>toux</p>"],
    ["a closing tag alone", "fin</P>", "fin</P>"],
  ])("%s", (_name, text, html) => {
    expect(toEditorHtml(text)).toBe(html);
  });
});

describe("htmlBlocksToText", () => {
  it.each<[string, string | null, string]>([
    ["nothing", null, ""],
    ["plain text, trimmed", "  a < b \n", "a < b"],
    ["a list", "<ul><li>un</li><li>deux</li></ul>", "un\ndeux"],
    ["blocks and breaks", "<h1>Titre</h1><p>a  <br>b</p><div>c</div>", "Titre\na\nb\nc"],
    ["a table", "<table><tr><td>x</td></tr><tr><td>y</td></tr></table>", "x\ny"],
    ["entities", "<p>1 &lt; 2 &amp; 3</p>", "1 < 2 & 3"],
  ])("%s", (_name, text, plain) => {
    expect(htmlBlocksToText(text)).toBe(plain);
  });

  it("reads text back from what the conversion made", () => {
    expect(htmlBlocksToText(toEditorHtml("a\nb\n\nc"))).toBe("a\nb\nc");
  });
});

describe("looksLikeHtml", () => {
  it.each<[string, boolean]>([
    ["<p>", true],
    ["</DIV>", true],
    ["a < b > c", false],
    ["<3 >", false],
    ["x <- y", false],
  ])("%s → %s", (text, expected) => {
    expect(looksLikeHtml(text)).toBe(expected);
  });
});
