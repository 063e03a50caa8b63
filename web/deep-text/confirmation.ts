import { isDesktopShell } from "../shared/platform";
import { GLOBAL_SHORTCUT_ACTIONS, SettingsStore } from "../shared/settings";
import { CANCEL_SHORTCUT, CONFIRM_SHORTCUT } from "../windows";
import type { EditInput } from "../workspace";
import type { ConfirmDecision } from "./confirm-bus";
import { foldAccents } from "./analysis";
import { DEEP_TEXT_LOG } from "./texts";

export const CONFIRM_TIMEOUT_MS = 15_000;
/** The longest a decided race waits for one disarm action (a held key's release). */
export const DISARM_WAIT_MS = 1_000;

export const CONFIRM_WORDS: readonly string[] = [
  "applique",
  "appliquer",
  "appliquez",
  "valide",
  "valider",
  "validez",
  "confirme",
  "confirmer",
  "confirmez",
  "oui",
  "ok",
  "okay",
  "envoie",
  "envoyer",
];
export const CANCEL_WORDS: readonly string[] = [
  "annule",
  "annuler",
  "annulez",
  "non",
  "laisse",
  "laisser",
  "stop",
  "ignore",
  "ignorer",
  "abandonne",
  "abandonner",
];

export type Decide = (decision: ConfirmDecision) => void;
export type Disarm = () => unknown;
export type Armer = (decide: Decide) => Disarm | Promise<Disarm>;

export interface ConfirmPorts {
  summarize: (edits: EditInput[]) => string;
  showPreview: (summary: string) => unknown;
  hidePreview: () => unknown;
  armKeys: Armer;
  armVoice?: Armer;
  armBus?: Armer;
  timeoutMs: number;
}

function bounded(work: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    void work.finally(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

/**
 * The race of the inputs: the first decision wins, everything armed is disarmed (an arming
 * that lands later, at once), the preview hidden once. Resolves when every disarm action has
 * settled, each waited for at most `DISARM_WAIT_MS`, so that nothing is written while a
 * confirm key is still down.
 */
export function awaitConfirmDecision(ports: ConfirmPorts): Promise<boolean> {
  return new Promise((resolve) => {
    let settled = false;
    let disarmed = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const stack: Disarm[] = [];
    const running: Promise<void>[] = [];

    const runDisarm = (action: Disarm) => {
      let work: Promise<unknown>;
      try {
        work = Promise.resolve(action());
      } catch (error) {
        work = Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
      const logged = work.catch((error: unknown) =>
        console.warn(DEEP_TEXT_LOG.disarmFailed, error),
      );
      running.push(bounded(logged, DISARM_WAIT_MS));
    };

    const decide: Decide = (decision) => {
      if (settled) return;
      settled = true;
      disarmed = true;
      clearTimeout(timer);
      while (stack.length > 0) runDisarm(stack.pop()!);
      try {
        void Promise.resolve(ports.hidePreview()).catch((error: unknown) =>
          console.warn(DEEP_TEXT_LOG.hideFailed, error),
        );
      } catch (error) {
        console.warn(DEEP_TEXT_LOG.hideFailed, error);
      }
      void Promise.all(running).then(() => resolve(decision === "confirm"));
    };

    const arm = (armer: Armer) => {
      let armed: Disarm | Promise<Disarm>;
      try {
        armed = armer(decide);
      } catch (error) {
        console.warn(DEEP_TEXT_LOG.armFailed, error);
        return;
      }
      void Promise.resolve(armed).then(
        (action) => {
          if (typeof action !== "function") return;
          if (disarmed) runDisarm(action);
          else stack.push(action);
        },
        (error: unknown) => console.warn(DEEP_TEXT_LOG.armFailed, error),
      );
    };

    arm(ports.armKeys);
    if (ports.armVoice) arm(ports.armVoice);
    if (ports.armBus) arm(ports.armBus);
    if (!settled) timer = setTimeout(() => decide("cancel"), ports.timeoutMs);
  });
}

/** Shows the preview, then waits for the answer; a preview that cannot be shown is a no. */
export async function runEditConfirmation(
  edits: EditInput[],
  ports: ConfirmPorts,
): Promise<boolean> {
  try {
    await ports.showPreview(ports.summarize(edits));
  } catch (error) {
    console.warn(DEEP_TEXT_LOG.previewFailed, error);
    try {
      await ports.hidePreview();
    } catch (hideError) {
      console.warn(DEEP_TEXT_LOG.hideFailed, hideError);
    }
    return false;
  }
  return awaitConfirmDecision(ports);
}

/** What the preview's keys use of the shell's global shortcuts. */
export interface ShortcutFacility {
  register(
    accelerator: string,
    handler: (event: { state: "Pressed" | "Released" }) => void,
  ): Promise<void>;
  unregister(accelerator: string): Promise<void>;
}

export interface ConfirmShortcutOptions {
  inShell?: () => boolean;
  facility?: () => Promise<ShortcutFacility>;
  /** The user's own global shortcuts, which the preview never takes over. */
  userShortcuts?: () => readonly string[];
}

const loadShellShortcuts = (): Promise<ShortcutFacility> =>
  import("../shared/shell-client").then(({ globalShortcut }) => ({
    register: (accelerator, handler) => globalShortcut.register(accelerator, handler),
    unregister: (accelerator) => globalShortcut.unregister(accelerator),
  }));

const settingsShortcuts = (): string[] => {
  const shortcuts = SettingsStore.getState().shortcuts;
  return GLOBAL_SHORTCUT_ACTIONS.map((action) =>
    action === "toggleAmbient" ? shortcuts[action] || "Ctrl+Shift+A" : shortcuts[action],
  );
};

const KEY_NAMES: Record<string, string> = {
  cmdorctrl: "ctrl",
  commandorcontrol: "ctrl",
  control: "ctrl",
  ctrl: "ctrl",
  option: "alt",
  alt: "alt",
  cmd: "super",
  command: "super",
  meta: "super",
  super: "super",
  enter: "return",
  ".": "period",
  " ": "space",
};

/** One spelling per combination: "CmdOrCtrl+Enter" and "Ctrl+Return" are the same keys. */
export function combinationKey(accelerator: string): string {
  const parts = accelerator
    .split(/(?<=.)\+/)
    .map((part) => (part === " " ? " " : part.trim().toLowerCase()))
    .filter((part) => part !== "")
    .map((part) => KEY_NAMES[part] ?? part);
  const key = parts.pop() ?? "";
  return [...new Set(parts)].sort().concat(key).join("+");
}

/**
 * Registers the preview's two keys for as long as it is shown. Each is first given back (a page
 * reloaded during a preview left it registered); one of the user's own shortcuts is skipped. A
 * key still held when the race is decided is given back only at its release (at most one
 * second later): while it is down the X server sends the whole keyboard to our grab.
 */
export async function armConfirmShortcuts(
  decide: Decide,
  options: ConfirmShortcutOptions = {},
): Promise<Disarm> {
  if (!(options.inShell ?? isDesktopShell)()) return () => undefined;
  const facility = await (options.facility ?? loadShellShortcuts)();
  const taken = new Set((options.userShortcuts ?? settingsShortcuts)().map(combinationKey));
  const registered: { accelerator: string; held: boolean; released: (() => void) | null }[] = [];
  const pairs: [string, ConfirmDecision][] = [
    [CONFIRM_SHORTCUT, "confirm"],
    [CANCEL_SHORTCUT, "cancel"],
  ];
  for (const [accelerator, decision] of pairs) {
    if (taken.has(combinationKey(accelerator))) {
      console.warn(DEEP_TEXT_LOG.keyRefused, accelerator);
      continue;
    }
    const entry = { accelerator, held: false, released: null as (() => void) | null };
    await facility.unregister(accelerator).catch(() => undefined);
    try {
      await facility.register(accelerator, (event) => {
        if (event.state === "Pressed") {
          entry.held = true;
          decide(decision);
        } else {
          entry.held = false;
          entry.released?.();
        }
      });
      registered.push(entry);
    } catch (error) {
      console.warn(DEEP_TEXT_LOG.keyRefused, accelerator, error);
    }
  }
  const release = async (entry: (typeof registered)[number]) => {
    if (entry.held)
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, DISARM_WAIT_MS);
        entry.released = () => {
          clearTimeout(timer);
          resolve();
        };
      });
    await facility.unregister(entry.accelerator).catch(() => undefined);
  };
  let disarming: Promise<unknown> | null = null;
  return () => (disarming ??= Promise.all(registered.map(release)));
}

/** The pieces of the main window's pipeline that a listening session uses. */
export interface ListeningPipeline {
  start(options: {
    language?: string;
    deviceId?: string | null;
    onPartial: (text: string) => void;
    onError: (error: Error) => void;
  }): Promise<void>;
  /** Abandons the session: its audio is never turned into text nor kept. */
  discard(): Promise<void>;
  stopCapture(): Promise<void>;
}

/** A spoken "applique" or "annule"; a partial holding both, or neither, decides nothing. */
export function parseVoiceDecision(partial: string): ConfirmDecision | null {
  const words = foldAccents(partial)
    .split(/[^a-z0-9]+/)
    .filter((piece) => piece !== "");
  const confirm = words.some((piece) => CONFIRM_WORDS.includes(piece));
  const cancel = words.some((piece) => CANCEL_WORDS.includes(piece));
  if (cancel && !confirm) return "cancel";
  if (confirm && !cancel) return "confirm";
  return null;
}

/** Listens on the main pipeline for a spoken answer while the preview is shown. */
export async function armVoiceConfirm(
  decide: Decide,
  deviceId: string | undefined,
  language: string,
  pipeline: ListeningPipeline,
  inShell: () => boolean = isDesktopShell,
): Promise<Disarm> {
  if (!inShell()) return () => undefined;
  let abandoned: Promise<void> | null = null;
  const disarm = () =>
    (abandoned ??= pipeline.discard().catch(async (error: unknown) => {
      console.warn(DEEP_TEXT_LOG.voiceAbandonFailed, error);
      await pipeline.stopCapture().catch(() => undefined);
    }));
  try {
    await pipeline.start({
      language,
      deviceId: deviceId ?? null,
      onPartial: (text) => {
        const decision = parseVoiceDecision(text);
        if (decision) decide(decision);
      },
      onError: (error) => console.warn(DEEP_TEXT_LOG.voiceError, error.name),
    });
  } catch (error) {
    await disarm();
    throw error;
  }
  return disarm;
}

/** Stops the capture, then drops the link's recording: nothing of it is transcribed. */
export function createAbandonListening(
  capture: { stop(): Promise<void> },
  link: { discardRecording(): Promise<void> },
): () => Promise<void> {
  return async () => {
    try {
      await capture.stop();
    } catch (error) {
      console.warn(DEEP_TEXT_LOG.listeningStopFailed, error);
    }
    await link.discardRecording();
  };
}
