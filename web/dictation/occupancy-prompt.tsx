import { create } from "zustand";
import { ConfirmDialog } from "../shared/ui";
import type { OccupancyClaim } from "./occupancy";
import { COORDINATOR_TEXTS, OCCUPANCY_CONFLICT_TEXT } from "./texts";

export interface OccupancyPromptState {
  occupant: OccupancyClaim | null;
  resume: (() => void) | null;
  requestSteal: (occupant: OccupancyClaim, resume: () => void) => void;
  confirm: () => void;
  cancel: () => void;
}

/** The take-over question: another workstation holds the slot. */
export const OccupancyPromptStore = create<OccupancyPromptState>()((set, get) => ({
  occupant: null,
  resume: null,
  requestSteal: (occupant, resume) => set({ occupant, resume }),
  confirm: () => {
    const { resume } = get();
    set({ occupant: null, resume: null });
    resume?.();
  },
  cancel: () => set({ occupant: null, resume: null }),
}));

export const useOccupancyPromptStore = OccupancyPromptStore;

export function OccupancyStealDialog() {
  const occupant = useOccupancyPromptStore((state) => state.occupant);
  return (
    <ConfirmDialog
      open={occupant !== null}
      onOpenChange={(open) => {
        if (!open) OccupancyPromptStore.getState().cancel();
      }}
      title={COORDINATOR_TEXTS.stealTitle}
      description={OCCUPANCY_CONFLICT_TEXT}
      confirmLabel={COORDINATOR_TEXTS.stealConfirm}
      cancelLabel={COORDINATOR_TEXTS.stealCancel}
      destructive
      onConfirm={() => OccupancyPromptStore.getState().confirm()}
    />
  );
}
