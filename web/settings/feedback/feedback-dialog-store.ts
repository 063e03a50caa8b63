import { create } from "zustand";
import type { FeedbackType } from "./texts";

export interface FeedbackDialogState {
  isOpen: boolean;
  step: "choose" | "form";
  type: FeedbackType;
  open: () => void;
  selectType: (type: FeedbackType) => void;
  backToMenu: () => void;
  close: () => void;
}

/** The two-step feedback dialog; not persisted. */
export const FeedbackDialogStore = create<FeedbackDialogState>()((set) => ({
  isOpen: false,
  step: "choose",
  type: "bug",
  open: () => set({ isOpen: true, step: "choose" }),
  selectType: (type) => set({ type, step: "form" }),
  backToMenu: () => set({ step: "choose" }),
  close: () => set({ isOpen: false }),
}));

export const useFeedbackDialogStore = FeedbackDialogStore;
