/** What a window shows, fixed for the life of its page by the `view` query parameter. */
export type WindowView = "overlay" | "ambient-widget" | "main";

/** The first `view` parameter of a query string; only the exact words pick a floating view. */
export function viewFromQuery(search: string): WindowView {
  const value = new URLSearchParams(search).get("view");
  if (value === "overlay" || value === "ambient-widget") return value;
  return "main";
}

/** The overlay and the ambient widget are the secondary windows. */
export function isSecondaryView(view: WindowView): boolean {
  return view !== "main";
}

/** This page's view, read once when the bundle is evaluated. */
export const startupView: WindowView =
  typeof window !== "undefined" ? viewFromQuery(window.location.search) : "main";
