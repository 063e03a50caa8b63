/**
 * What an assistant's request may carry, whichever engine answers it: a spoken instruction, and
 * a text as long as a whole consultation's transcript or a long document (a few hours of speech
 * make some 150,000 characters).
 */
export const MAX_INSTRUCTION_CHARS = 10_000;
export const MAX_TEXT_CHARS = 200_000;
