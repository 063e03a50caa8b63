import { bridge } from "./bridge";
import { invoke } from "./core";

export interface Event<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: Event<T>) => void;
export type UnlistenFn = () => void;

export type EventTarget =
  | { kind: "Any" }
  | { kind: "AnyLabel"; label: string }
  | { kind: "App" }
  | { kind: "Window"; label: string }
  | { kind: "Webview"; label: string }
  | { kind: "WebviewWindow"; label: string };

export interface Options {
  /** Whose events to hear; every window's by default. */
  target?: string | EventTarget;
}

/** Events that the shell itself sends. */
export const ShellEvent = {
  /** To one window when it gains (payload true) or loses (false) the keyboard focus. */
  WINDOW_FOCUS: "orvane://focus",
  /** To every window when one of them moves, resizes, shows or hides: its `WindowFrame`. */
  WINDOW_FRAME: "orvane://frame",
} as const;

function toTarget(target: string | EventTarget | undefined): EventTarget {
  if (target === undefined) return { kind: "Any" };
  return typeof target === "string" ? { kind: "AnyLabel", label: target } : target;
}

/** Listens to `event`; the returned function stops listening. */
export async function listen<T>(
  event: string,
  handler: EventCallback<T>,
  options: Options = {},
): Promise<UnlistenFn> {
  let eventId = 0;
  const local = bridge().listen(event, (delivered) => {
    handler({ event: delivered.event, id: eventId, payload: delivered.payload as T });
  });
  try {
    eventId = await invoke<number>("plugin:event|listen", {
      event,
      target: toTarget(options.target),
      handler: local,
    });
  } catch (error) {
    bridge().unlisten(local);
    throw error;
  }
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    bridge().unlisten(local);
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

/** Listens to the next `event` only. */
export async function once<T>(
  event: string,
  handler: EventCallback<T>,
  options: Options = {},
): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | null = null;
  let done = false;
  unlisten = await listen<T>(
    event,
    (e) => {
      if (done) return;
      done = true;
      unlisten?.();
      handler(e);
    },
    options,
  );
  if (done) unlisten();
  return unlisten;
}

/** Sends `event` to every window. */
export function emit<T>(event: string, payload?: T): Promise<void> {
  return invoke("plugin:event|emit", { event, payload: payload ?? null });
}

/** Sends `event` to one window (a label), or to the target given. */
export function emitTo<T>(target: string | EventTarget, event: string, payload?: T): Promise<void> {
  return invoke("plugin:event|emit_to", {
    target: toTarget(target),
    event,
    payload: payload ?? null,
  });
}
