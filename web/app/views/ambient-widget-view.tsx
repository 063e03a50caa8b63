import { AmbientWidgetPage } from "../../windows";
import { bootstrap } from "../bootstrap/bootstrap";
import { ViewErrorBoundary } from "../bootstrap/view-error-boundary";

/** The ambient widget window's page: its view alone, no router. */
export function mountView(container: HTMLElement): void {
  // The pages where teleconsultation is switched on ask for the computer's sound; loaded after
  // the first paint.
  void import("../../system-audio").then((m) => m.connectSystemAudioPermission());
  bootstrap(
    container,
    "ambient-widget",
    <ViewErrorBoundary component="AmbientWidgetPage">
      <AmbientWidgetPage />
    </ViewErrorBoundary>,
  );
}
