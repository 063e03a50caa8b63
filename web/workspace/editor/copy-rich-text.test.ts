import { afterEach, describe, expect, it, vi } from "vitest";
import { copyRichText, COPY_TEXTS, type RichClipboardPlatform } from "./copy-rich-text";

class FakeItem {
  constructor(readonly parts: Record<string, Blob>) {}
}

function platform(write: "ok" | "fails" | "none") {
  const written: string[] = [];
  const clipboard = {
    writeText: vi.fn(async (text: string) => void written.push(`text:${text}`)),
    ...(write === "none"
      ? {}
      : {
          write: vi.fn(async (items: FakeItem[]) => {
            if (write === "fails") throw new Error("refusé");
            written.push(`items:${Object.keys(items[0]!.parts).join(",")}`);
          }),
        }),
  };
  const fake = {
    clipboard,
    ...(write === "none" ? {} : { ClipboardItem: FakeItem }),
  } as unknown as RichClipboardPlatform;
  return { fake, written };
}

afterEach(() => vi.restoreAllMocks());

describe("copyRichText", () => {
  it.each([
    ["clipboard items", "ok", ["items:text/html,text/plain"], false],
    ["failing items", "fails", ["text:Gras"], true],
    ["no clipboard items", "none", ["text:Gras"], false],
  ] as const)("with %s", async (_name, write, expected, warned) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { fake, written } = platform(write);
    await copyRichText({ html: "<p><strong>Gras</strong></p>", text: "Gras" }, fake);
    // The rich copy is never overwritten by a plain one afterwards.
    expect(written).toEqual(expected);
    expect(warn.mock.calls.length > 0).toBe(warned);
  });

  it("fails without a clipboard", async () => {
    await expect(copyRichText({ html: "", text: "x" }, { clipboard: null })).rejects.toThrow(
      COPY_TEXTS.noClipboard,
    );
  });
});
