import { lazy, Suspense } from "react";

// The guide and its card stay out of the main window's first paint.
const Guide = lazy(() => import("./guide").then((m) => ({ default: m.OnboardingGuide })));
const ResteCard = lazy(() =>
  import("./reste-card").then((m) => ({ default: m.OnboardingResteCard })),
);

export function OnboardingGuide() {
  return (
    <Suspense fallback={null}>
      <Guide />
    </Suspense>
  );
}

export function OnboardingResteCard() {
  return (
    <Suspense fallback={null}>
      <ResteCard />
    </Suspense>
  );
}
