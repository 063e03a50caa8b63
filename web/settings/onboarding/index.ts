// The first-run guide: its store, dialog, step pages and the home page's reminder card.
export {
  DESKTOP_ONLY_ONBOARDING_STEPS,
  nextOnboardingStep,
  ONBOARDING_CTA_LABELS,
  ONBOARDING_STEP_TITLES,
  ONBOARDING_STEPS,
  onboardingProgressLabel,
  onboardingStepNumber,
  onboardingStepsFor,
  previousOnboardingStep,
  type OnboardingStep,
} from "./steps";
export {
  ONBOARDING_STORAGE_KEY,
  OnboardingStore,
  shouldShowResteCard,
  useOnboardingHydrated,
  useOnboardingStore,
  type OnboardingOverlay,
  type OnboardingState,
  type OnboardingStatus,
} from "./onboarding-store";
export {
  OnboardingCreateOverlay,
  OnboardingDialog,
  OnboardingFooter,
  OnboardingHeader,
} from "./onboarding-dialog";
export { OnboardingResteCard } from "./reste-card";
export { OnboardingGuide } from "./guide";
export { MascotStepLayout } from "./step-pages";
