import { describe, expect, it } from "vitest";
import { deliveryNotice } from "./notice";

describe("deliveryNotice", () => {
  it.each([
    ["dictation", false, null],
    ["assistant", false, null],
    ["dictation", true, { message: "↓ Inséré" }],
    [
      "assistant",
      true,
      { message: "↓ Inséré", detail: "Pour modifier : « corrige… », « modifie… »" },
    ],
  ] as const)("in %s mode with caret injection %s", (mode, caretInjection, expected) => {
    expect(deliveryNotice(mode, caretInjection)).toEqual(expected);
  });
});
