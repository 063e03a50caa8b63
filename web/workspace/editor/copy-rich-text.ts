export const COPY_TEXTS = {
  noClipboard: "Presse-papier indisponible sur cette plateforme",
  htmlFallback: "[orvane] copie HTML indisponible, repli sur le texte brut",
} as const;

/** What the copy uses of the platform's clipboard. */
export interface RichClipboard {
  write?: (items: ClipboardItem[]) => Promise<void>;
  writeText: (text: string) => Promise<void>;
}

export interface RichClipboardPlatform {
  clipboard?: RichClipboard | null;
  ClipboardItem?: typeof ClipboardItem;
}

function pagePlatform(): RichClipboardPlatform {
  return {
    clipboard: typeof navigator === "undefined" ? null : (navigator.clipboard ?? null),
    ClipboardItem: typeof ClipboardItem === "undefined" ? undefined : ClipboardItem,
  };
}

/**
 * Puts the HTML and the plain text on the clipboard. The plain text alone is written only when
 * the rich item cannot be: writing it after a rich copy would replace that copy.
 */
export async function copyRichText(
  content: { html: string; text: string },
  platform: RichClipboardPlatform = pagePlatform(),
): Promise<void> {
  const clipboard = platform.clipboard;
  if (!clipboard) throw new Error(COPY_TEXTS.noClipboard);
  const Item = platform.ClipboardItem;
  if (Item && typeof clipboard.write === "function") {
    try {
      await clipboard.write([
        new Item({
          "text/html": new Blob([content.html], { type: "text/html" }),
          "text/plain": new Blob([content.text], { type: "text/plain" }),
        }),
      ]);
      return;
    } catch {
      console.warn(COPY_TEXTS.htmlFallback);
    }
  }
  await clipboard.writeText(content.text);
}
