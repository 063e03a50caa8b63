import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { ClipboardTextInjector, createTextInjector, NativeTextInjector } from "./injector";

type Bridge = ReturnType<typeof installFakeBridge>;

const DICTATED = "Élève à 37,5 °C — « œdème »";

function stubClipboard(writeText: ((text: string) => Promise<void>) | null) {
  const fn = writeText ? vi.fn(writeText) : null;
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: fn ? { writeText: fn } : undefined,
  });
  return fn;
}

function rejectWith(error: unknown) {
  return () => {
    throw error;
  };
}

async function failureOf(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  throw new Error("expected a failure");
}

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  Reflect.deleteProperty(navigator, "clipboard");
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function expectNoDictatedTextLogged() {
  for (const call of warn.mock.calls) expect(call.join(" ")).not.toContain(DICTATED);
}

describe("NativeTextInjector inside the shell", () => {
  let bridge: Bridge;
  let clipboard: ReturnType<typeof stubClipboard>;

  beforeEach(() => {
    bridge = installFakeBridge();
    clipboard = stubClipboard(async () => {});
  });

  afterEach(() => bridge.remove());

  it("hands the text to inject_text and resolves when it answers", async () => {
    bridge.on("inject_text", () => null);
    await new NativeTextInjector().inject(DICTATED);
    expect(bridge.calls).toEqual([{ name: "inject_text", args: { text: DICTATED } }]);
    expect(clipboard).not.toHaveBeenCalled();
  });

  it("makes no native call and no clipboard write for an empty text", async () => {
    bridge.on("inject_text", () => null);
    await new NativeTextInjector().inject("");
    expect(bridge.calls).toEqual([]);
    expect(clipboard).not.toHaveBeenCalled();
  });

  it.each([
    ["the code alone", "ACCESSIBILITY_DENIED"],
    ["the code among other words", "échec : ACCESSIBILITY_DENIED (registre muet)"],
    ["an Error carrying the code", new Error("inject_text: ACCESSIBILITY_DENIED")],
  ])("reduces a refused trust to the single code: %s", async (_, thrown) => {
    bridge.on("inject_text", rejectWith(thrown));
    const error = await failureOf(new NativeTextInjector().inject(DICTATED));
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("ACCESSIBILITY_DENIED");
  });

  it.each([
    [
      "a native error text",
      "CLIPBOARD_NOT_READ: l’application active n’a pas lu le presse-papiers, rien n’a été collé",
      "CLIPBOARD_NOT_READ: l’application active n’a pas lu le presse-papiers, rien n’a été collé",
    ],
    ["a code without detail", "CG_EVENT_SOURCE_FAILED", "CG_EVENT_SOURCE_FAILED"],
    ["a value that is not text", 42, "42"],
  ])("passes any other failure on unchanged as an Error: %s", async (_, thrown, message) => {
    bridge.on("inject_text", rejectWith(thrown));
    const error = await failureOf(new NativeTextInjector().inject(DICTATED));
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(message);
  });

  it("rethrows an Error as it is", async () => {
    const thrown = new TypeError("Load failed");
    bridge.on("inject_text", rejectWith(thrown));
    expect(await failureOf(new NativeTextInjector().inject(DICTATED))).toBe(thrown);
  });

  it("is the injector created inside the shell", () => {
    expect(createTextInjector()).toBeInstanceOf(NativeTextInjector);
  });
});

describe("NativeTextInjector outside the shell", () => {
  it.each([
    ["the copy succeeds", async () => {}],
    [
      "the copy is refused",
      async () => Promise.reject(new DOMException("denied", "NotAllowedError")),
    ],
  ])("falls back to the clipboard and resolves when %s", async (_, writeText) => {
    const clipboard = stubClipboard(writeText);
    await new NativeTextInjector().inject(DICTATED);
    expect(clipboard).toHaveBeenCalledWith(DICTATED);
    expectNoDictatedTextLogged();
  });
});

describe("ClipboardTextInjector", () => {
  it("writes a non-empty text to the clipboard and nothing for an empty one", async () => {
    const clipboard = stubClipboard(async () => {});
    const injector = new ClipboardTextInjector();
    await injector.inject("");
    expect(clipboard).not.toHaveBeenCalled();
    await injector.inject(DICTATED);
    expect(clipboard).toHaveBeenCalledWith(DICTATED);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    [
      "the browser refuses the write",
      () =>
        stubClipboard(async () => Promise.reject(new DOMException("denied", "NotAllowedError"))),
    ],
    [
      "the write throws at once",
      () =>
        stubClipboard(() => {
          throw new TypeError("Document is not focused");
        }),
    ],
    ["the page has no clipboard API", () => stubClipboard(null)],
  ])("rejects so that no copy is confirmed when %s", async (_, setup) => {
    setup();
    const error = await failureOf(new ClipboardTextInjector().inject(DICTATED));
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(
      "Copie impossible : le presse-papiers n’est pas accessible.",
    );
    expect(warn).toHaveBeenCalledWith(
      "[orvane] copie presse-papier indisponible",
      expect.any(String),
    );
    expectNoDictatedTextLogged();
  });

  it("is the injector created in a browser", () => {
    expect(createTextInjector()).toBeInstanceOf(ClipboardTextInjector);
  });
});
