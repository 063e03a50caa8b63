import { StrictMode, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { bootstrapAccountStorage } from "../../account";
import { AmbientWidgetPage, OverlayPage } from "../../windows";
import { MainRouter } from "../router/main-router";
import { ErrorBoundary } from "../../shared/ui";
import { isSecondaryView, startupView, type WindowView } from "./view";
import { ViewErrorBoundary } from "./view-error-boundary";

export function viewTree(view: WindowView): ReactNode {
  switch (view) {
    case "overlay":
      return (
        <ViewErrorBoundary component="OverlayPage">
          <OverlayPage />
        </ViewErrorBoundary>
      );
    case "ambient-widget":
      return (
        <ViewErrorBoundary component="AmbientWidgetPage">
          <AmbientWidgetPage />
        </ViewErrorBoundary>
      );
    case "main":
      return (
        <BrowserRouter>
          <MainRouter />
        </BrowserRouter>
      );
  }
}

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
 * The last step of the bundle's evaluation: by now every module has run and every persisted
 * store holds what web storage had. Picks this window's view once and renders it.
 */
export function bootstrap(container: HTMLElement, view: WindowView = startupView): void {
  // Handles its own failures; the first render does not wait for it.
  void bootstrapAccountStorage({ secondaryWindow: isSecondaryView(view) });
  if (isSecondaryView(view)) {
    // The floating windows are transparent; the stylesheet paints the body for the main one.
    document.documentElement.style.background = "transparent";
    document.body.style.background = "transparent";
  }
  createViewRoot(container).render(<StrictMode>{viewTree(view)}</StrictMode>);
}
