// Text forms of a document body, shared by every document feature.

export const UNTITLED_TITLE = "Sans titre";
export const EMPTY_DOCUMENT_HTML = "<p></p>";

// "&amp;" last, so that an escaped entity ("&amp;lt;") comes back as the text that was typed.
const ENTITIES: [RegExp, string][] = [
  [/&nbsp;/gi, " "],
  [/&lt;/gi, "<"],
  [/&gt;/gi, ">"],
  [/&quot;/gi, '"'],
  [/&#39;/gi, "'"],
  [/&amp;/gi, "&"],
];

export function htmlToPlainText(html: string): string {
  if (!html) return "";
  let text = html
    .replace(/<br\s*\/?\s*>/gi, "\n")
    .replace(/<\/(p|h[1-6]|li|div|blockquote)\s*>/gi, "\n")
    .replace(/<[^>]*>/g, "");
  for (const [entity, value] of ENTITIES) text = text.replace(entity, value);
  return text
    .replace(/\u00a0/g, " ")
    .replace(/[ \t]+\n/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

export function plainTextToHtml(text: string): string {
  const clean = text.replace(/\r\n/g, "\n").trim();
  if (!clean) return EMPTY_DOCUMENT_HTML;
  return clean
    .split(/\n{2,}/)
    .map((piece) => `<p>${escapeHtml(piece).replace(/\n/g, "<br>")}</p>`)
    .join("");
}

export function isDocumentEmpty(html: string, text?: string): boolean {
  return (text ?? htmlToPlainText(html)).trim() === "";
}

export function documentPreview(html: string, max = 180): string {
  const text = htmlToPlainText(html).replace(/\s+/g, " ").trim();
  if (text.length <= max) return text;
  return `${text.slice(0, max).trimEnd()}…`;
}

export function normalizeTitle(title?: string | null): string {
  const trimmed = typeof title === "string" ? title.trim() : "";
  return trimmed || UNTITLED_TITLE;
}

export function isUntitled(title?: string | null): boolean {
  return normalizeTitle(title) === UNTITLED_TITLE;
}

export function needsGeneratedTitle(title: string | null | undefined, bodyText: string): boolean {
  return isUntitled(title) && bodyText.replace(/\u00a0/g, " ").trim() !== "";
}

export type OccupancySlot = "classic" | "ambient";

export function occupancySlotForMode(mode: string): OccupancySlot {
  return mode === "consultation" ? "ambient" : "classic";
}

export type DocumentRecordKind = "assistant" | "ambient_transcription" | "voice_dictation";

export function modeToRecordKind(mode: string): DocumentRecordKind {
  if (mode === "assistant") return "assistant";
  if (mode === "consultation") return "ambient_transcription";
  return "voice_dictation";
}

const LOOKS_LIKE_HTML = /<\/?[a-z][a-z0-9]*(\s[^>]*)?\/?>/i;

/** A stored framework (HTML or plain text) as editor HTML; a blank one is the empty text. */
export function toEditorHtml(text: string | null | undefined): string {
  if (!text || !text.trim()) return "";
  if (LOOKS_LIKE_HTML.test(text)) return text;
  return plainTextToHtml(text);
}

const BLOCKS = "p, h1, h2, h3, h4, h5, h6, li, blockquote, div, tr";

/** The text of HTML or plain text, one line per block. */
export function htmlBlocksToText(text: string | null | undefined): string {
  if (!text || !text.trim()) return "";
  if (!LOOKS_LIKE_HTML.test(text)) return text.trim();
  const doc = new DOMParser().parseFromString(text, "text/html");
  doc.querySelectorAll("br").forEach((br) => br.replaceWith("\n"));
  doc.querySelectorAll(BLOCKS).forEach((block) => block.append("\n"));
  return (doc.body.textContent ?? "")
    .replace(/[ \t]+\n/g, "\n")
    .replace(/\n{2,}/g, "\n")
    .trim();
}
