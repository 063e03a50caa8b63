/**
 * A copy of a selection in the record's texts: plain text only, so that pasting elsewhere
 * brings none of the page's styles.
 */
export function copySelectionAsPlainText(event: {
  clipboardData: Pick<DataTransfer, "setData"> | null;
  preventDefault: () => void;
}): void {
  const selection = typeof window === "undefined" ? null : window.getSelection();
  const text = selection?.toString() ?? "";
  if (!text || !event.clipboardData) return;
  event.clipboardData.setData("text/plain", text);
  event.preventDefault();
}
