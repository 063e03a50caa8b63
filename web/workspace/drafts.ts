import type { DocumentRecord } from "./records";
import { htmlToPlainText, isUntitled } from "./text";

/** A draft by its status, or an untitled document with an empty body. */
export function isDraftDocument(
  record: Pick<DocumentRecord, "status" | "title" | "htmlContent" | "textContent">,
): boolean {
  if (record.status === "draft") return true;
  const body = record.textContent || htmlToPlainText(record.htmlContent);
  return isUntitled(record.title) && body.trim() === "";
}
