import type { AmbientTemplate, TextShortcutPair } from "../ambient/models";

// The template library and the text shortcuts of the account: none until the library lands.
const NONE: AmbientTemplate[] = [];

/** The account's templates, for the consultation's model choice. */
export function useAmbientTemplates(): AmbientTemplate[] {
  return NONE;
}

/** The same list outside React. */
export function currentAmbientTemplates(): AmbientTemplate[] {
  return NONE;
}

export function currentTextShortcuts(): TextShortcutPair[] {
  return [];
}
