// Text between the assistant's answers (plain text or HTML) and the editor. HTML made here is
// only ever given to the editor, whose schema parser keeps what a document may hold.

const TAG = /<\/?[a-z][^>]*>/i;

export function looksLikeHtml(text: string): boolean {
  return TAG.test(text);
}

const escapeText = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/** Editor HTML for a text: HTML as it is, plain text as paragraphs with line breaks. */
export function toEditorHtml(text: string | null | undefined): string {
  if (!text || !text.trim()) return "";
  if (looksLikeHtml(text)) return text;
  return text
    .replace(/\r\n/g, "\n")
    .trim()
    .split(/\n{2,}/)
    .map((paragraph) => `<p>${escapeText(paragraph).replace(/\n/g, "<br>")}</p>`)
    .join("");
}

const BLOCKS = "p, h1, h2, h3, h4, h5, h6, li, blockquote, div, tr";

/** Plain text of editor HTML, one line per block; plain text is only trimmed. */
export function htmlBlocksToText(text: string | null | undefined): string {
  if (!text || !text.trim()) return "";
  if (!looksLikeHtml(text)) return text.trim();
  // A parsed document runs no script and loads nothing.
  const parsed = new DOMParser().parseFromString(text, "text/html");
  for (const br of Array.from(parsed.body.querySelectorAll("br"))) br.replaceWith("\n");
  for (const block of Array.from(parsed.body.querySelectorAll(BLOCKS))) block.append("\n");
  return (parsed.body.textContent ?? "")
    .replace(/[ \t]+\n/g, "\n")
    .replace(/\n{2,}/g, "\n")
    .trim();
}
