export const ONBOARDING_STEPS = [
  "welcome",
  "modes",
  "mode-dictation",
  "mode-assistant",
  "mode-ambient",
  "anywhere",
  "edit-anywhere",
  "voice",
  "hds",
  "setup",
  "keyboard",
  "ready",
] as const;

export type OnboardingStep = (typeof ONBOARDING_STEPS)[number];

/** Steps that show what only the desktop program can do. */
export const DESKTOP_ONLY_ONBOARDING_STEPS: readonly OnboardingStep[] = [
  "edit-anywhere",
  "keyboard",
];

export const ONBOARDING_STEP_COUNT = 8;

const STEP_NUMBERS: Record<OnboardingStep, number> = {
  welcome: 1,
  modes: 2,
  "mode-dictation": 2,
  "mode-assistant": 2,
  "mode-ambient": 2,
  anywhere: 3,
  "edit-anywhere": 3,
  voice: 4,
  hds: 5,
  setup: 6,
  keyboard: 7,
  ready: 8,
};

const MODE_DETAILS: readonly OnboardingStep[] = [
  "mode-dictation",
  "mode-assistant",
  "mode-ambient",
];

export const ONBOARDING_STEP_TITLES: Record<OnboardingStep, string> = {
  welcome: "Bienvenue sur Vantrel Orvane",
  modes: "3 façons de se servir de Vantrel Orvane",
  "mode-dictation": "Mode dictée vocale",
  "mode-assistant": "Mode Assistant IA",
  "mode-ambient": "Mode Consultation ambiante",
  anywhere: "Orvane s’intègre dans n’importe quelle application",
  "edit-anywhere": "Modifier directement du texte dans n’importe quelle application",
  voice: "Votre voix",
  hds: "Vantrel Orvane protège vos données",
  setup: "Vos modèles et raccourcis, déjà sous la main.",
  keyboard: "Quatre raccourcis suffisent.",
  ready: "Vous êtes maintenant prêts à gagner des heures de travail, chaque jour.",
};

export const ONBOARDING_CTA_LABELS: Record<OnboardingStep, string> = {
  welcome: "Montrez-moi",
  modes: "Continuer",
  "mode-dictation": "Continuer",
  "mode-assistant": "Continuer",
  "mode-ambient": "Continuer",
  anywhere: "Continuer",
  "edit-anywhere": "Continuer",
  voice: "Continuer",
  hds: "Continuer",
  setup: "Plus tard",
  keyboard: "Garder ces commandes",
  ready: "Commencer à dicter",
};

export function onboardingStepNumber(step: OnboardingStep): number {
  return STEP_NUMBERS[step];
}

export function onboardingStepsFor(desktop: boolean): OnboardingStep[] {
  return ONBOARDING_STEPS.filter((s) => desktop || !DESKTOP_ONLY_ONBOARDING_STEPS.includes(s));
}

export function nextOnboardingStep(
  step: OnboardingStep,
  desktop: boolean,
): OnboardingStep | "complete" {
  const steps = onboardingStepsFor(desktop);
  const at = steps.indexOf(step);
  if (at < 0) return steps[0]!;
  return steps[at + 1] ?? "complete";
}

export function previousOnboardingStep(step: OnboardingStep, desktop: boolean): OnboardingStep {
  const steps = onboardingStepsFor(desktop);
  const at = steps.indexOf(step);
  return at > 0 ? steps[at - 1]! : "welcome";
}

export function onboardingProgressLabel(step: OnboardingStep): string {
  const detail = MODE_DETAILS.includes(step) ? " — détail d’un mode" : "";
  return `Étape ${onboardingStepNumber(step)} sur ${ONBOARDING_STEP_COUNT}${detail}`;
}
