import { lazy, Suspense } from "react";

// The window is hidden at start: its page arrives after the first paint, which stays React
// alone.
const OverlayPageBody = lazy(() => import("./overlay-page-body"));

export function OverlayPage() {
  return (
    <Suspense fallback={null}>
      <OverlayPageBody />
    </Suspense>
  );
}
