import { startupView, type WindowView } from "./view";

/**
 * Each window loads its own view's code only: the page's entry is this choice, and the view's
 * module (with the stores and services it uses) is fetched once the `view` parameter is known.
 */
const VIEWS: Record<WindowView, () => Promise<{ mountView(container: HTMLElement): void }>> = {
  overlay: () => import("../views/overlay-view"),
  "ambient-widget": () => import("../views/ambient-widget-view"),
  main: () => import("../views/main-view"),
};

export async function startView(
  container: HTMLElement,
  view: WindowView = startupView,
): Promise<void> {
  const { mountView } = await VIEWS[view]();
  mountView(container);
}
