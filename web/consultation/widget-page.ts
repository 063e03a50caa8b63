/** This page is the ambient widget window's, which runs its own consultation. */
export function isAmbientWidgetPage(): boolean {
  if (typeof location === "undefined") return false;
  return new URLSearchParams(location.search).get("view") === "ambient-widget";
}
