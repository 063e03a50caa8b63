import { MAX_INSTRUCTION_CHARS, MAX_TEXT_CHARS } from "../ai/bounds.js";
import { InstructionUnsupported } from "../ai/engine.js";
import type { Family } from "../context.js";
import { HttpError } from "../http/errors.js";
import {
  bodyObject,
  boundedLength,
  optionalInteger,
  optionalText,
  requireText,
} from "../http/fields.js";

const BASE = "/api/v1/ai-assistant/orvane";

async function unlessUnsupported<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof InstructionUnsupported) throw HttpError.of(501, "AI_UNSUPPORTED");
    throw error;
  }
}

/** The assistant: restructuring of a dictation, rewriting of a document, located edits. */
export const aiFamily: Family = {
  name: "ai",
  migrations: [],
  routes: ({ assistant }) => [
    {
      method: "POST",
      path: `${BASE}/restructure`,
      operation: "ai.restructure",
      // An anonymous user may dictate in assistant mode too.
      auth: "any",
      handle: async ({ body }) => {
        const b = bodyObject(body);
        const document = boundedLength(optionalText(b, "document"), "document", MAX_TEXT_CHARS);
        // With a document, the transcript is the instruction that rewrites it.
        const transcript = boundedLength(
          requireText(b, "transcript"),
          "transcript",
          document === undefined ? MAX_TEXT_CHARS : MAX_INSTRUCTION_CHARS,
        );
        optionalText(b, "dictation_record_id");
        optionalText(b, "language");
        const text = await unlessUnsupported(() => assistant.restructure({ transcript, document }));
        return { body: { text } };
      },
    },
    {
      method: "POST",
      path: `${BASE}/edits`,
      operation: "ai.edits",
      auth: "any",
      handle: async ({ body }) => {
        const b = bodyObject(body);
        const window = boundedLength(optionalText(b, "window"), "window", MAX_TEXT_CHARS);
        if (window === undefined) throw HttpError.of(422, "MISSING_FIELD", "window");
        const instruction = boundedLength(
          requireText(b, "instruction"),
          "instruction",
          MAX_INSTRUCTION_CHARS,
        );
        const caret = optionalInteger(b, "caret", 0, window.length);
        const edits = await assistant.edits({ window, instruction, caret });
        return { body: { edits } };
      },
    },
  ],
};
