import { lazy, Suspense } from "react";
import { bootstrap } from "../bootstrap/bootstrap";
import { ViewErrorBoundary } from "../bootstrap/view-error-boundary";

// The page carries the consultation (capture, link, controller): it arrives after the first
// paint, which stays React alone while the window is still hidden.
const AmbientWidgetPage = lazy(() =>
  import("../../windows/pages").then((m) => ({ default: m.AmbientWidgetPage })),
);

/** The ambient widget window's page: its view alone, no router. */
export function mountView(container: HTMLElement): void {
  // The pages where teleconsultation is switched on ask for the computer's sound; loaded after
  // the first paint.
  void import("../../system-audio").then((m) => m.connectSystemAudioPermission());
  bootstrap(
    container,
    "ambient-widget",
    <ViewErrorBoundary component="AmbientWidgetPage">
      <Suspense fallback={null}>
        <AmbientWidgetPage />
      </Suspense>
    </ViewErrorBoundary>,
  );
}
