import { create } from "zustand";
import {
  checkForUpdate,
  downloadAndInstallUpdate,
  relaunchApp,
  type UpdateInfo,
} from "./updater-facility";

export type UpdateStatus =
  "idle" | "checking" | "available" | "up-to-date" | "downloading" | "ready" | "error";

export interface UpdaterState {
  status: UpdateStatus;
  info: UpdateInfo | null;
  /** Percent; null while the size of the download is not known. */
  progress: number | null;
  error: string | null;
  promptOpen: boolean;
  check: (options?: { silent?: boolean }) => Promise<void>;
  install: () => Promise<void>;
  relaunch: () => Promise<void>;
  openPrompt: () => void;
  dismissPrompt: () => void;
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Where the self-update stands; not persisted, one per page. */
export const UpdaterStore = create<UpdaterState>()((set, get) => ({
  status: "idle",
  info: null,
  progress: null,
  error: null,
  promptOpen: false,
  check: async ({ silent = false } = {}) => {
    const { status } = get();
    if (status === "checking" || status === "downloading") return;
    set({ status: "checking", error: null });
    try {
      const info = await checkForUpdate();
      set(info ? { status: "available", info } : { status: "up-to-date", info: null });
    } catch (error) {
      set({ status: silent ? "idle" : "error", error: failureText(error) });
    }
  },
  install: async () => {
    set({ status: "downloading", progress: 0, error: null });
    try {
      const installed = await downloadAndInstallUpdate((downloaded, total) =>
        set({ progress: total ? Math.min(100, Math.round((downloaded / total) * 100)) : null }),
      );
      // The release may be gone by the second check: then nothing was installed.
      set(
        installed
          ? { status: "ready", progress: 100 }
          : { status: "up-to-date", info: null, progress: null },
      );
    } catch (error) {
      set({ status: "error", error: failureText(error) });
    }
  },
  relaunch: () => relaunchApp(),
  openPrompt: () => set({ promptOpen: true }),
  dismissPrompt: () => set({ promptOpen: false }),
}));

export const useUpdaterStore = UpdaterStore;
