import { OverlayPage } from "../../windows";
import { bootstrap } from "../bootstrap/bootstrap";
import { ViewErrorBoundary } from "../bootstrap/view-error-boundary";

/** The overlay window's page: its view alone, no router. */
export function mountView(container: HTMLElement): void {
  bootstrap(
    container,
    "overlay",
    <ViewErrorBoundary component="OverlayPage">
      <OverlayPage />
    </ViewErrorBoundary>,
  );
}
