/** What titles a document from its text (the chat endpoints' automatic titles). */
export interface TitleEngine {
  title(body: string): Promise<string>;
}

const TITLE_WORDS = 6;

/** The first words of a text, without the punctuation that ends the last one. */
export function defaultTitle(body: string): string {
  const words = body
    .replace(/\u00A0/g, " ")
    .trim()
    .split(/\s+/)
    .filter(Boolean);
  return words
    .slice(0, TITLE_WORDS)
    .join(" ")
    .replace(/[\s.,;:!?…]+$/u, "");
}

/** Without a language model a title is the body's first words, never text of its own. */
export const firstWordsTitles: TitleEngine = {
  async title(body) {
    return defaultTitle(body);
  },
};
