import { useEffect, useLayoutEffect, useRef } from "react";
import type { DictationCommands } from "../shared/layout-commands";
import { isDesktopShell } from "../shared/platform";
import { useSettingsStore, type ShortcutMap } from "../shared/settings";
import { toast } from "../shared/ui";
import {
  GLOBAL_SHORTCUT_LABELS,
  matchesShortcut,
  ShortcutFailureStore,
  toAccelerator,
  useShortcutRecorderStore,
  type GlobalShortcutAction,
} from "./shortcuts";
import { markDictationStage } from "./stage-marks";
import { DICTATION_LOG, DICTATION_TEXTS } from "./texts";

export type ShortcutCommands = Partial<DictationCommands>;

export interface ShortcutEventLike {
  shortcut: string;
  state: "Pressed" | "Released";
  /** The key event's own time (ms): how long a key was held, however late each event came. */
  time?: number;
}
/** The shell's global-shortcut facility, as far as this hook uses it. */
export interface GlobalShortcutFacility {
  register(shortcut: string, handler: (event: ShortcutEventLike) => void): Promise<void>;
  unregister(shortcut: string): Promise<void>;
}

let loadFacility: () => Promise<GlobalShortcutFacility> = () =>
  import("../shared/shell-client").then((client) => ({
    register: (shortcut, handler) => client.globalShortcut.register(shortcut, handler),
    unregister: (shortcut) => client.globalShortcut.unregister(shortcut),
  }));

/** Tests hand in a recording facility. */
export function setGlobalShortcutFacility(load: () => Promise<GlobalShortcutFacility>): void {
  loadFacility = load;
}

const GLOBAL_ACTIONS: readonly GlobalShortcutAction[] = [
  "pushToTalk",
  "toggleDictation",
  "switchMode",
  "toggleAmbient",
];

function comboOf(shortcuts: ShortcutMap, action: GlobalShortcutAction): string {
  if (action === "toggleAmbient") return shortcuts.toggleAmbient || "Ctrl+Shift+A";
  return shortcuts[action] ?? "";
}

function dispatch(
  commands: ShortcutCommands,
  action: GlobalShortcutAction,
  state: "Pressed" | "Released",
  time?: number,
): void {
  if (action === "pushToTalk") {
    const ptt = commands.unifiedPushToTalk;
    if (state === "Pressed") {
      if (ptt) ptt.press(time);
      else commands.pushToTalkDown?.();
    } else {
      markDictationStage("released");
      if (ptt) ptt.release(time);
      else commands.pushToTalkUp?.();
    }
    return;
  }
  if (state !== "Pressed") return;
  if (action === "toggleDictation") commands.toggle?.();
  else if (action === "switchMode") commands.switchMode?.("global");
  else commands.ambient?.toggle();
}

async function registerAll(
  entries: readonly (readonly [GlobalShortcutAction, string])[],
  commands: { current: ShortcutCommands },
  cancelled: () => boolean,
): Promise<GlobalShortcutFacility | null> {
  let facility: GlobalShortcutFacility;
  try {
    facility = await loadFacility();
  } catch (error) {
    console.error(DICTATION_LOG.shortcutsFailed, error);
    return null;
  }
  for (const [, accelerator] of entries)
    await facility.unregister(accelerator).catch(() => undefined);
  for (const [action, accelerator] of entries) {
    if (cancelled()) break;
    const label = GLOBAL_SHORTCUT_LABELS[action];
    console.info(DICTATION_LOG.shortcutRegistering(label, accelerator, action));
    try {
      await facility.register(accelerator, (event) => {
        console.info(DICTATION_LOG.shortcutEvent(accelerator, action, event.state, event.shortcut));
        dispatch(commands.current, action, event.state, event.time);
      });
      console.info(DICTATION_LOG.shortcutRegistered(label, accelerator, action));
      ShortcutFailureStore.getState().setFailure(action, null);
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      console.error(DICTATION_LOG.shortcutRefused(label, accelerator, action), text);
      ShortcutFailureStore.getState().setFailure(action, text);
      toast({
        variant: "destructive",
        title: DICTATION_TEXTS.shortcutInactiveTitle,
        description: DICTATION_TEXTS.shortcutInactive(label, accelerator, text),
      });
    }
  }
  return facility;
}

/** The main window's shortcuts: F5 in the page, the four global ones system-wide in the shell. */
export function useGlobalShortcuts(commands: ShortcutCommands): void {
  const current = useRef(commands);
  useLayoutEffect(() => {
    current.current = commands;
  }, [commands]);
  const shortcuts = useSettingsStore((state) => state.shortcuts);
  const toggleRecording = shortcuts.toggleRecording;
  const combos = GLOBAL_ACTIONS.map((action) => comboOf(shortcuts, action));
  const comboKey = combos.join("\n");
  // A grabbed combination never reaches the page, so a recorder could not capture it.
  const recording = useShortcutRecorderStore((state) => state.activeId !== null);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!matchesShortcut(event, toggleRecording)) return;
      event.preventDefault();
      current.current.toggle?.();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [toggleRecording]);

  useEffect(() => {
    if (recording) return;
    const list = comboKey.split("\n");
    const combosOf = GLOBAL_ACTIONS.map((action, index) => [action, list[index] ?? ""] as const);
    if (isDesktopShell()) {
      const entries = combosOf
        .map(([action, combo]) => [action, toAccelerator(combo)] as const)
        .filter(([, accelerator]) => accelerator !== "");
      let cancelled = false;
      const registering = registerAll(entries, current, () => cancelled);
      return () => {
        cancelled = true;
        void registering.then(async (facility) => {
          if (!facility) return;
          for (const [, accelerator] of entries)
            await facility.unregister(accelerator).catch(() => undefined);
        });
      };
    }
    return pageKeyShortcuts(combosOf, current);
  }, [comboKey, recording]);
}

/** Outside the shell the page's own key events stand in for the system's. */
function pageKeyShortcuts(
  combos: readonly (readonly [GlobalShortcutAction, string])[],
  commands: { current: ShortcutCommands },
): () => void {
  let held = false;
  const releaseHeld = (cancel: boolean) => {
    if (!held) return;
    held = false;
    const ptt = commands.current.unifiedPushToTalk;
    if (cancel) (ptt ? ptt.cancel : commands.current.pushToTalkUp)?.();
    else dispatch(commands.current, "pushToTalk", "Released");
  };
  const onKeyDown = (event: KeyboardEvent) => {
    for (const [action, combo] of combos) {
      if (!matchesShortcut(event, combo)) continue;
      event.preventDefault();
      if (action === "pushToTalk") {
        if (event.repeat || held) return;
        held = true;
      }
      dispatch(commands.current, action, "Pressed");
      return;
    }
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (event.key === " " || !event.ctrlKey) releaseHeld(false);
  };
  const onBlur = () => releaseHeld(true);
  window.addEventListener("keydown", onKeyDown);
  window.addEventListener("keyup", onKeyUp);
  window.addEventListener("blur", onBlur);
  return () => {
    window.removeEventListener("keydown", onKeyDown);
    window.removeEventListener("keyup", onKeyUp);
    window.removeEventListener("blur", onBlur);
  };
}
