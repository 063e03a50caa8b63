import { isDesktopShell } from "../shared/platform";
import { ACCESSIBILITY_DENIED, DELIVERY_LOG, DELIVERY_TEXTS } from "./texts";

/** Puts a dictated text where the practitioner is working. */
export interface TextInjector {
  /** Resolves once the text is delivered; rejects with an Error when it is not. */
  inject(text: string): Promise<void>;
}

// A failure's kind only: an error's message may quote the text it was given.
function warn(line: string, error?: unknown): void {
  if (error === undefined) console.warn(line);
  else console.warn(line, error instanceof Error ? error.name : typeof error);
}

async function writeClipboard(text: string): Promise<void> {
  if (typeof navigator === "undefined" || !navigator.clipboard) {
    throw new TypeError("navigator.clipboard is unavailable");
  }
  await navigator.clipboard.writeText(text);
}

function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Inserts the text at the caret of the focused application through the native core. */
export class NativeTextInjector implements TextInjector {
  async inject(text: string): Promise<void> {
    if (text === "") return;
    if (!isDesktopShell()) {
      warn(DELIVERY_LOG.nativeOutsideShell);
      await writeClipboard(text).catch(() => {});
      return;
    }
    try {
      // Loaded on first use: the web edition never fetches the shell's client library.
      const { invoke } = await import("../shared/shell-client");
      await invoke<null>("inject_text", { text });
    } catch (error) {
      const message = failureText(error);
      if (message.includes(ACCESSIBILITY_DENIED)) throw new Error(ACCESSIBILITY_DENIED);
      throw error instanceof Error ? error : new Error(message);
    }
  }
}

/**
 * The browser's only way out of the page: the clipboard. A write that fails rejects, so the
 * caller never confirms a copy that did not happen.
 */
export class ClipboardTextInjector implements TextInjector {
  async inject(text: string): Promise<void> {
    if (text === "") return;
    try {
      await writeClipboard(text);
    } catch (error) {
      warn(DELIVERY_LOG.clipboardUnavailable, error);
      throw new Error(DELIVERY_TEXTS.clipboardWriteFailed, { cause: error });
    }
  }
}

export function createTextInjector(): TextInjector {
  return isDesktopShell() ? new NativeTextInjector() : new ClipboardTextInjector();
}
