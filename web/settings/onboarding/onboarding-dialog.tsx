import { lazy, Suspense, useEffect, useMemo, useRef } from "react";
import { useDictationStore } from "../../dictation";
import { isDesktopShell } from "../../shared/platform";
import { Button, cn, Dialog, DialogContent, DialogTitle, Icon, toast } from "../../shared/ui";
import {
  useTemplates,
  useTextShortcuts,
  type TemplateInput,
  type TextShortcutInput,
} from "../../workspace";
import { useOnboardingHydrated, useOnboardingStore } from "./onboarding-store";
import {
  ONBOARDING_CTA_LABELS,
  ONBOARDING_STEP_COUNT,
  ONBOARDING_STEP_TITLES,
  onboardingProgressLabel,
  onboardingStepNumber,
  type OnboardingStep,
} from "./steps";
import { StepPage } from "./step-pages";
import { GUIDE_TEXTS as T } from "./texts";

// The forms carry the rich-text editor: they load when the guide first opens one.
const TemplateForm = lazy(() =>
  import("../../workspace/pages").then((m) => ({ default: m.TemplateForm })),
);
const TextShortcutForm = lazy(() =>
  import("../../workspace/pages").then((m) => ({ default: m.TextShortcutForm })),
);

export function OnboardingHeader({ step, onSkip }: { step: OnboardingStep; onSkip: () => void }) {
  const current = onboardingStepNumber(step);
  const label = onboardingProgressLabel(step);
  return (
    <header className="flex items-center gap-phi-2">
      <div
        role="progressbar"
        aria-valuemin={1}
        aria-valuemax={ONBOARDING_STEP_COUNT}
        aria-valuenow={current}
        aria-valuetext={label}
        aria-label={label}
        className="flex flex-1 items-center gap-1"
      >
        {Array.from({ length: ONBOARDING_STEP_COUNT }, (_, i) => (
          <span
            key={i}
            className={cn(
              "h-1.5 rounded-full",
              i + 1 === current ? "w-6 bg-red-500" : "w-1.5 bg-muted-foreground/40",
            )}
          />
        ))}
      </div>
      <Button variant="ghost" size="sm" onClick={onSkip}>
        {T.skip}
      </Button>
      <Button variant="ghost" size="icon" aria-label={T.close} onClick={onSkip}>
        <Icon icon="fa-duotone fa-solid fa-xmark" />
      </Button>
    </header>
  );
}

export function OnboardingFooter({
  showBack,
  label,
  onBack,
  onMain,
}: {
  showBack: boolean;
  label: string;
  onBack: () => void;
  onMain: () => void;
}) {
  const main = useRef<HTMLButtonElement>(null);
  useEffect(() => main.current?.focus(), []);
  return (
    <footer className="flex items-center justify-between gap-phi-2">
      {showBack ? (
        <Button variant="outline" onClick={onBack}>
          {T.back}
        </Button>
      ) : (
        <span />
      )}
      <Button ref={main} onClick={onMain}>
        {label}
      </Button>
    </footer>
  );
}

async function created(run: () => Promise<unknown>, description: string, mark: () => void) {
  try {
    await run();
    toast({ title: T.created, description });
    mark();
  } catch (failure) {
    toast({
      variant: "destructive",
      title: T.error,
      description: (failure instanceof Error && failure.message) || T.saveFailed,
    });
  }
}

/** The creation form open over the guide's setup step. */
export function OnboardingCreateOverlay() {
  const overlay = useOnboardingStore((s) => s.overlay);
  const { setOverlay, markCreatedTemplate, markCreatedShortcut } = useOnboardingStore.getState();
  const { create: createTemplate } = useTemplates();
  const { shortcuts, create: createShortcut } = useTextShortcuts();
  const names = useMemo(
    () => new Set(shortcuts.map((s) => s.name.trim().toLowerCase())),
    [shortcuts],
  );
  const close = () => setOverlay(null);
  return (
    <Dialog open={overlay !== null} onOpenChange={(open) => (open ? undefined : close())}>
      <DialogContent className="max-h-[90vh] max-w-2xl overflow-y-auto">
        <Suspense fallback={null}>
          {overlay === "template" ? (
            <TemplateForm
              onClose={close}
              onSubmit={(input: TemplateInput) =>
                created(() => createTemplate(input), T.templateCreated, markCreatedTemplate)
              }
            />
          ) : overlay === "shortcut" ? (
            <TextShortcutForm
              existingNames={names}
              onClose={close}
              onSubmit={(input: TextShortcutInput) =>
                created(() => createShortcut(input), T.shortcutCreated, markCreatedShortcut)
              }
            />
          ) : null}
        </Suspense>
      </DialogContent>
    </Dialog>
  );
}

// A page under remote control (a test driver) is not a first run by a person: the guide waits
// for "Revoir le guide" there instead of covering the page.
const underAutomation = () => typeof navigator !== "undefined" && navigator.webdriver === true;

/** The first-run guide over the main window. */
export function OnboardingDialog() {
  const hydrated = useOnboardingHydrated();
  const guide = useOnboardingStore();
  const dictating = useDictationStore((s) => s.status === "recording" || s.status === "processing");
  const desktop = isDesktopShell();

  useEffect(() => {
    if (hydrated && guide.status === null && !dictating && !guide.open && !underAutomation())
      guide.openGuide();
  }, [hydrated, guide, dictating]);

  const visible = guide.open && !dictating;
  const { step } = guide;
  return (
    <>
      <Dialog open={visible} onOpenChange={(open) => (open ? undefined : guide.skip())}>
        <DialogContent
          showClose={false}
          aria-describedby={undefined}
          className="flex h-[80vh] w-[80vw] max-w-none flex-col gap-phi-3 backdrop-blur-sm sm:max-w-none"
        >
          <DialogTitle className="sr-only">{ONBOARDING_STEP_TITLES[step]}</DialogTitle>
          <OnboardingHeader step={step} onSkip={guide.skip} />
          <div className="min-h-0 flex-1" data-step={step}>
            <StepPage
              step={step}
              desktop={desktop}
              onCreateTemplate={() => guide.setOverlay("template")}
              onCreateShortcut={() => guide.setOverlay("shortcut")}
            />
          </div>
          <OnboardingFooter
            key={step}
            showBack={step !== "welcome"}
            label={ONBOARDING_CTA_LABELS[step]}
            onBack={() => guide.goBack(desktop)}
            onMain={() => (step === "setup" ? guide.leaveSetup(desktop) : guide.goNext(desktop))}
          />
        </DialogContent>
      </Dialog>
      {visible ? <OnboardingCreateOverlay /> : null}
    </>
  );
}
