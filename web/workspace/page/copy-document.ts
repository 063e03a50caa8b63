import { toast } from "../../shared/ui";
import { copyRichText } from "../editor/copy-rich-text";
import { PAGE_TEXTS } from "./texts";

/** Copies a document's HTML and text, telling the user how it went. */
export async function copyDocumentWithNotice(html: string, text: string): Promise<void> {
  try {
    await copyRichText({ html, text });
    toast({ title: PAGE_TEXTS.copiedTitle, description: PAGE_TEXTS.copiedText });
  } catch {
    toast({
      title: PAGE_TEXTS.copyFailedTitle,
      description: PAGE_TEXTS.copyFailedText,
      variant: "destructive",
    });
  }
}
