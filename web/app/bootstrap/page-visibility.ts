/**
 * Marks the root element while the window is hidden, so that the stylesheet holds its
 * animations (animations.css): the shell keeps hidden pages running without the engine's
 * throttling, and an animation nobody sees (a spinner, the orb while the main window is in the
 * tray) would still be ticked and redrawn. Returns the stop.
 */
export function followPageVisibility(doc: Document = document): () => void {
  const mark = () =>
    doc.documentElement.toggleAttribute("data-page-hidden", doc.visibilityState === "hidden");
  mark();
  doc.addEventListener("visibilitychange", mark);
  return () => doc.removeEventListener("visibilitychange", mark);
}
