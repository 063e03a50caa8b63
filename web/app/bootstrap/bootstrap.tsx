import { StrictMode, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { bootstrapAccountStorage } from "../../account";
import { ErrorBoundary } from "../../shared/ui";
import { followPageVisibility } from "./page-visibility";
import { isSecondaryView, type WindowView } from "./view";

/**
 * A React root whose own report of a caught error leaves ours alone: our boundaries log what
 * they catch themselves (the floating views without the error's message, which may hold
 * dictated text), and React's report would repeat it in full.
 */
export function createViewRoot(container: HTMLElement): Root {
  return createRoot(container, {
    onCaughtError(error, info) {
      if (info.errorBoundary instanceof ErrorBoundary) return;
      console.error(error);
    },
  });
}

/**
 * The last step of a view's evaluation: by now every module of the view has run and every
 * persisted store it uses holds what web storage had. Renders the view's tree.
 */
export function bootstrap(container: HTMLElement, view: WindowView, tree: ReactNode): void {
  // Handles its own failures; the first render does not wait for it.
  void bootstrapAccountStorage({ secondaryWindow: isSecondaryView(view) });
  followPageVisibility();
  if (isSecondaryView(view)) {
    // The floating windows are transparent; the stylesheet paints the body for the main one.
    document.documentElement.style.background = "transparent";
    document.body.style.background = "transparent";
  }
  createViewRoot(container).render(<StrictMode>{tree}</StrictMode>);
}
