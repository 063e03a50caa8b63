import { useSyncExternalStore } from "react";
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { persistedStorage } from "../../shared/persisted-storage";
import { nextOnboardingStep, previousOnboardingStep, type OnboardingStep } from "./steps";

export const ONBOARDING_STORAGE_KEY = "orvane.onboarding.v1";

export type OnboardingStatus = null | "skipped" | "seen";
export type OnboardingOverlay = null | "template" | "shortcut";

interface OnboardingRecord {
  status: OnboardingStatus;
  skippedSetup: boolean;
  dismissedReste: boolean;
  createdTemplate: boolean;
  createdShortcut: boolean;
}

export interface OnboardingState extends OnboardingRecord {
  open: boolean;
  step: OnboardingStep;
  overlay: OnboardingOverlay;
  hideResteSession: boolean;
  openGuide: () => void;
  replay: () => void;
  skip: () => void;
  complete: () => void;
  goNext: (desktop: boolean) => void;
  goBack: (desktop: boolean) => void;
  setOverlay: (overlay: OnboardingOverlay) => void;
  markCreatedTemplate: () => void;
  markCreatedShortcut: () => void;
  leaveSetup: (desktop: boolean) => void;
  dismissReste: () => void;
  hideResteThisSession: () => void;
}

const RUN_STATE = { open: false, step: "welcome", overlay: null, hideResteSession: false } as const;

/** The first-run guide; only its outcome and the card's choices outlive a run. */
export const OnboardingStore = create<OnboardingState>()(
  persist(
    (set, get) => ({
      status: null,
      skippedSetup: false,
      dismissedReste: false,
      createdTemplate: false,
      createdShortcut: false,
      ...RUN_STATE,
      openGuide: () => set({ open: true, step: "welcome", overlay: null }),
      replay: () => set({ open: true, step: "welcome", overlay: null }),
      skip: () => set((s) => ({ open: false, overlay: null, status: s.status ?? "skipped" })),
      complete: () => set({ open: false, overlay: null, status: "seen" }),
      goNext: (desktop) => {
        const next = nextOnboardingStep(get().step, desktop);
        if (next === "complete") get().complete();
        else set({ step: next, overlay: null });
      },
      goBack: (desktop) =>
        set((s) => ({ step: previousOnboardingStep(s.step, desktop), overlay: null })),
      setOverlay: (overlay) => set({ overlay }),
      markCreatedTemplate: () => set({ createdTemplate: true, overlay: null }),
      markCreatedShortcut: () => set({ createdShortcut: true, overlay: null }),
      leaveSetup: (desktop) => {
        const s = get();
        if (!s.createdTemplate && !s.createdShortcut) set({ skippedSetup: true });
        get().goNext(desktop);
      },
      dismissReste: () => set({ dismissedReste: true, hideResteSession: true }),
      hideResteThisSession: () => set({ hideResteSession: true }),
    }),
    {
      name: ONBOARDING_STORAGE_KEY,
      storage: persistedStorage<OnboardingRecord>(),
      partialize: (s): OnboardingRecord => ({
        status: s.status,
        skippedSetup: s.skippedSetup,
        dismissedReste: s.dismissedReste,
        createdTemplate: s.createdTemplate,
        createdShortcut: s.createdShortcut,
      }),
      merge: (stored, current) => ({ ...current, ...readRecord(stored) }),
    },
  ),
);

export const useOnboardingStore = OnboardingStore;

// A stored record of another shape keeps the defaults of the fields it gets wrong.
function readRecord(stored: unknown): Partial<OnboardingRecord> {
  if (typeof stored !== "object" || stored === null) return {};
  const r = stored as Record<string, unknown>;
  const record: Partial<OnboardingRecord> = {};
  if (r.status === null || r.status === "skipped" || r.status === "seen") record.status = r.status;
  for (const key of [
    "skippedSetup",
    "dismissedReste",
    "createdTemplate",
    "createdShortcut",
  ] as const)
    if (typeof r[key] === "boolean") record[key] = r[key];
  return record;
}

const subscribeHydration = (onChange: () => void) =>
  OnboardingStore.persist.onFinishHydration(onChange);

export function useOnboardingHydrated(): boolean {
  return useSyncExternalStore(subscribeHydration, () => OnboardingStore.persist.hasHydrated());
}

export function shouldShowResteCard(
  s: Pick<
    OnboardingState,
    | "open"
    | "status"
    | "createdTemplate"
    | "createdShortcut"
    | "dismissedReste"
    | "hideResteSession"
  >,
): boolean {
  return (
    !s.open &&
    s.status !== null &&
    !s.createdTemplate &&
    !s.createdShortcut &&
    !s.dismissedReste &&
    !s.hideResteSession
  );
}
