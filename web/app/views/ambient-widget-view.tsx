import { AmbientWidgetPage } from "../../windows";
import { bootstrap } from "../bootstrap/bootstrap";
import { ViewErrorBoundary } from "../bootstrap/view-error-boundary";

/** The ambient widget window's page: its view alone, no router. */
export function mountView(container: HTMLElement): void {
  bootstrap(
    container,
    "ambient-widget",
    <ViewErrorBoundary component="AmbientWidgetPage">
      <AmbientWidgetPage />
    </ViewErrorBoundary>,
  );
}
