import { create } from "zustand";

export type GlobalShortcutAction =
  "pushToTalk" | "toggleDictation" | "switchMode" | "toggleAmbient";

export const GLOBAL_SHORTCUT_LABELS: Readonly<Record<GlobalShortcutAction, string>> = {
  pushToTalk: "Push-to-talk",
  toggleDictation: "Dictée continue",
  switchMode: "Basculer Dictée / Assistant",
  toggleAmbient: "Consultation ambiante",
};

function parts(combo: string): string[] {
  // "Ctrl++" would split into empty parts; a combination is never meant that way, and an
  // empty last part matches no key.
  return combo.split("+");
}

/** The settings' combination in the form the global-shortcut facility reads. */
export function toAccelerator(combo: string): string {
  if (combo === "") return "";
  return parts(combo)
    .map((part) => {
      if (part === "Ctrl") return "Control";
      if (part === "Meta") return "Super";
      if (part === " " || part.toLowerCase() === "space") return "Space";
      return part;
    })
    .join("+");
}

export interface ShortcutKeyEvent {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** Meta is not compared: the settings record writes it but keyboards disagree on it. */
export function matchesShortcut(event: ShortcutKeyEvent, combo: string): boolean {
  if (combo.trim() === "") return false;
  const list = parts(combo);
  const has = (name: string) => list.slice(0, -1).includes(name);
  if (has("Ctrl") !== event.ctrlKey) return false;
  if (has("Shift") !== event.shiftKey) return false;
  if (has("Alt") !== event.altKey) return false;
  const last = list[list.length - 1] ?? "";
  const key = last === "Space" ? " " : last;
  if (key === "") return false;
  return key.toLowerCase() === event.key.toLowerCase();
}

export interface ShortcutFailureState {
  /** Error text of each action whose registration failed. */
  failures: Partial<Record<GlobalShortcutAction, string>>;
  setFailure: (action: GlobalShortcutAction, text: string | null) => void;
}

export const ShortcutFailureStore = create<ShortcutFailureState>()((set) => ({
  failures: {},
  setFailure: (action, text) =>
    set((state) => {
      const failures = { ...state.failures };
      if (text === null) delete failures[action];
      else failures[action] = text;
      return { failures };
    }),
}));

export const useShortcutFailureStore = ShortcutFailureStore;

export interface ShortcutRecorderState {
  /** The one recorder capturing keys, or null. */
  activeId: string | null;
  startRecording: (id: string) => void;
  /** Ends the capture only when `id` is the one capturing. */
  stopRecording: (id: string) => void;
}

// Here rather than beside the recorder: the global shortcuts let go of their keys while it
// captures, and the settings read the shortcuts' module, not the other way round.
export const ShortcutRecorderStore = create<ShortcutRecorderState>()((set) => ({
  activeId: null,
  startRecording: (id) => set({ activeId: id }),
  stopRecording: (id) => set((state) => (state.activeId === id ? { activeId: null } : state)),
}));

export const useShortcutRecorderStore = ShortcutRecorderStore;
