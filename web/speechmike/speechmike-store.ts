import { create } from "zustand";
import type { SpeechMikeDetection, SpeechMikeTransport } from "./constants";

export interface SpeechMikeState {
  status: string;
  connected: boolean;
  model: string | null;
  productId: number | null;
  transport: SpeechMikeTransport | null;
  message: string | null;
  setDetection: (detection: SpeechMikeDetection) => void;
}

/** What the pages show of the SpeechMike; not persisted. */
export const SpeechMikeStore = create<SpeechMikeState>()((set) => ({
  status: "none",
  connected: false,
  model: null,
  productId: null,
  transport: null,
  message: null,
  setDetection: (detection) =>
    set({
      status: detection.status,
      connected: detection.status === "connected" || detection.status === "connected-browser",
      model: detection.device?.model ?? null,
      productId: detection.device?.productId ?? null,
      transport: detection.device?.transport ?? null,
      message: detection.message ?? null,
    }),
}));

export const useSpeechMikeStore = SpeechMikeStore;
