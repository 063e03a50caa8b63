import { create } from "zustand";
import { UPDATE_TEXTS } from "./texts";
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
  /** What failed: the check, or the download and installation. */
  failedStep: "check" | "install" | null;
  promptOpen: boolean;
  check: (options?: { silent?: boolean }) => Promise<void>;
  install: () => Promise<void>;
  relaunch: () => Promise<void>;
  openPrompt: () => void;
  dismissPrompt: () => void;
}

// The native side's texts are French. Only these three carry a library's own words after " : "
// (curl's, the system's, the JSON parser's), unless the detail is one of the native side's own.
const FRENCH_DETAIL =
  /^(le serveur a répondu \d+|imbrication trop profonde|ce n’est pas un objet JSON|HTTPS exigé|`version` n’est pas une version sémantique|aucune entrée pour \S+|`url` manquant pour \S+|`signature` manquante pour \S+)$/;
const FOREIGN_DETAIL: Record<string, string | null> = {
  "Téléchargement de la mise à jour impossible": UPDATE_TEXTS.unreachable,
  "Installation de la mise à jour impossible": UPDATE_TEXTS.diskFailed,
  "Manifeste de mise à jour illisible": null,
};

/** The failure as the user reads it: a library's own words (curl's, the system's) go to the log. */
export function failureText(error: unknown): string {
  const raw = error instanceof Error ? error.message : String(error);
  console.warn(UPDATE_TEXTS.log(raw));
  const at = raw.indexOf(" : ");
  if (at < 0) return raw;
  const head = raw.slice(0, at);
  if (!(head in FOREIGN_DETAIL) || FRENCH_DETAIL.test(raw.slice(at + 3))) return raw;
  const replacement = FOREIGN_DETAIL[head];
  return replacement ? `${head} : ${replacement}` : head;
}

/** Where the self-update stands; not persisted, one per page. */
export const UpdaterStore = create<UpdaterState>()((set, get) => ({
  status: "idle",
  info: null,
  progress: null,
  error: null,
  failedStep: null,
  promptOpen: false,
  check: async ({ silent = false } = {}) => {
    const { status } = get();
    if (status === "checking" || status === "downloading") return;
    set({ status: "checking", error: null });
    try {
      const info = await checkForUpdate();
      set(info ? { status: "available", info } : { status: "up-to-date", info: null });
    } catch (error) {
      set({ status: silent ? "idle" : "error", error: failureText(error), failedStep: "check" });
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
      set({ status: "error", error: failureText(error), failedStep: "install" });
    }
  },
  relaunch: () => relaunchApp(),
  openPrompt: () => set({ promptOpen: true }),
  dismissPrompt: () => set({ promptOpen: false }),
}));

export const useUpdaterStore = UpdaterStore;
