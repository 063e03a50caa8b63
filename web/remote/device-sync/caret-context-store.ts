import { create } from "zustand";
import type { CaretContextPayload } from "../control/peer-payload";

export interface CaretContext {
  detected: boolean;
  preview: string;
  text: string;
  fieldLen: number;
  app: string;
  updatedAt: number | null;
}

export interface CaretContextState extends CaretContext {
  setContext(payload: CaretContextPayload): void;
  /** The host has gone: its last text stays, but no longer as detected. */
  markNotDetected(): void;
  reset(): void;
}

export const EMPTY_CARET_CONTEXT: CaretContext = {
  detected: false,
  preview: "",
  text: "",
  fieldLen: 0,
  app: "",
  updatedAt: null,
};

/** CR LF and lone CR become LF. */
export function normalizeLineEnds(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

export const CaretContextStore = create<CaretContextState>()((set) => ({
  ...EMPTY_CARET_CONTEXT,
  setContext: (payload) => {
    const now = Date.now();
    if (payload.detected) {
      const preview = normalizeLineEnds(payload.preview);
      set({
        detected: true,
        preview,
        text: payload.text ? normalizeLineEnds(payload.text) : preview,
        fieldLen: payload.fieldLen ?? 0,
        app: payload.app ?? "",
        updatedAt: now,
      });
    } else if (payload.empty) {
      set((old) => ({ ...EMPTY_CARET_CONTEXT, app: payload.app ?? old.app, updatedAt: now }));
    } else {
      set({ detected: false });
    }
  },
  markNotDetected: () => set({ detected: false }),
  reset: () => set({ ...EMPTY_CARET_CONTEXT }),
}));

export const useCaretContextStore = CaretContextStore;
