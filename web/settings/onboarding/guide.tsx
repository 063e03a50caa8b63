import { ErrorBoundary } from "../../shared/ui";
import { OnboardingStore } from "./onboarding-store";
import { OnboardingDialog } from "./onboarding-dialog";

const skipGuide = () => OnboardingStore.getState().skip();

/** The guide as the layout mounts it: a guide that fails is skipped, never in the way. */
export function OnboardingGuide() {
  return (
    <ErrorBoundary fallback={null} onError={skipGuide}>
      <OnboardingDialog />
    </ErrorBoundary>
  );
}
