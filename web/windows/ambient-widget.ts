// The ambient widget's window, its events and the two mailboxes both windows share through
// local web storage (a page still loading misses an event; it finds the mailbox).
import { currentStorageScope, scopedKey, UNASSIGNED_ANONYMOUS_SCOPE } from "../account";
import { isDesktopShell } from "../shared/platform";
import type { OverlayPosition } from "../shared/settings";
import type { LogicalSizeValue } from "./overlay-types";
import {
  anchoredOnMonitor,
  currentMonitorLogicalSize,
  DEFAULT_WORK_AREA_INSETS,
} from "./placement";
import { shellWindowSystem, type WindowSystem } from "./window-seam";

export const AMBIENT_WIDGET_LABEL = "ambient-widget";
export const AMBIENT_WIDGET_SIZE: LogicalSizeValue = Object.freeze({ width: 300, height: 248 });
export const AMBIENT_WIDGET_AUTO_START_EVENT = "ambient-widget-auto-start";
export const AMBIENT_WIDGET_SETTINGS_EVENT = "ambient-widget-settings";
export const AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT = "ambient-widget-deliver-document";
/** The main window tells the widget what became of its observation: inserted or proposed. */
export const AMBIENT_WIDGET_DELIVERED_EVENT = "ambient-widget-delivered";
export const AMBIENT_WIDGET_PENDING_KEY = "orvane:ambient-widget-pending";
export const AMBIENT_WIDGET_DELIVER_PENDING_KEY = "orvane:ambient-widget-deliver-pending";
/** Repeats of the auto-start event, for a widget page that was still loading. */
export const AUTO_START_REPEATS_MS = [150, 500] as const;
export const DELIVER_REPEAT_MS = 150;
const LOG = "[orvane] ambient widget";

export type AmbientWidgetPending = "toggle";

export interface AmbientWidgetSettings {
  movable: boolean;
  blurUnfocused: boolean;
  shortcut: string;
  position: OverlayPosition;
  ambientTeleconsultation: boolean;
  remoteAudioSource?: "phone" | null;
}

export interface AmbientDelivery {
  observationText: string;
  recordId: string | null;
}

let system: WindowSystem = shellWindowSystem;

/** Tests put a fake window system in place of the shell's; null restores the shell's. */
export function setAmbientWidgetWindowSystem(next: WindowSystem | null): void {
  system = next ?? shellWindowSystem;
}

const inShell = () => system.invoke !== null;

/** Runs a window step; a failure is logged and the caller goes on. */
async function attempt(step: string, run: () => Promise<unknown>): Promise<boolean> {
  try {
    await run();
    return true;
  } catch (error) {
    console.warn(`${LOG} ${step} KO`, error);
    return false;
  }
}

async function widgetWindow() {
  try {
    const window = await system.findWindow(AMBIENT_WIDGET_LABEL);
    if (!window) console.warn(`${LOG}: fenêtre introuvable`);
    return window;
  } catch (error) {
    console.warn(`${LOG}: fenêtre introuvable`, error);
    return null;
  }
}

export function isAmbientWidgetView(search: string = globalThis.location?.search ?? ""): boolean {
  return new URLSearchParams(search).get("view") === "ambient-widget";
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The phone remote's mark: the consultation's audio comes from the phone. */
export const REMOTE_AUDIO_SOURCE_KEY = "orvane.remote-audio-source";

export function isPhoneAudioSource(): boolean {
  try {
    return storage()?.getItem(REMOTE_AUDIO_SOURCE_KEY) === "phone";
  } catch {
    return false;
  }
}

/** Without storage the badge still follows the settings event. */
export function setPhoneAudioSource(phone: boolean): void {
  try {
    if (phone) storage()?.setItem(REMOTE_AUDIO_SOURCE_KEY, "phone");
    else storage()?.removeItem(REMOTE_AUDIO_SOURCE_KEY);
  } catch {
    // A full or refused storage: the event carries the badge anyway.
  }
}

export function markAmbientWidgetPending(value: AmbientWidgetPending): void {
  storage()?.setItem(AMBIENT_WIDGET_PENDING_KEY, value);
}

export function peekAmbientWidgetPending(): AmbientWidgetPending | null {
  return storage()?.getItem(AMBIENT_WIDGET_PENDING_KEY) === "toggle" ? "toggle" : null;
}

export function consumeAmbientWidgetPending(): AmbientWidgetPending | null {
  const value = peekAmbientWidgetPending();
  if (value) storage()?.removeItem(AMBIENT_WIDGET_PENDING_KEY);
  return value;
}

export interface ShowAmbientWidgetOptions {
  position?: OverlayPosition;
  forcePosition?: boolean;
  autoStart?: boolean;
}

/** Places the widget on its current monitor; nothing without the window or a monitor. */
export async function applyAmbientWidgetPosition(position: OverlayPosition): Promise<void> {
  if (!inShell()) return;
  const window = await widgetWindow();
  if (!window) return;
  const monitor = await currentMonitorLogicalSize(window);
  if (!monitor) return;
  const point = anchoredOnMonitor(position, monitor, AMBIENT_WIDGET_SIZE, DEFAULT_WORK_AREA_INSETS);
  await attempt("setPosition", () => window.setPosition(point));
}

/** Throws when the widget cannot be shown, so that the caller can run the consultation itself. */
export async function showAmbientWidget(options: ShowAmbientWidgetOptions = {}): Promise<void> {
  if (!inShell()) throw new Error("AMBIENT_WIDGET_UNAVAILABLE");
  const window = await widgetWindow();
  if (!window) throw new Error("AMBIENT_WIDGET_NOT_FOUND");
  await attempt("setAlwaysOnTop", () => window.setAlwaysOnTop(true));
  await attempt("setVisibleOnAllWorkspaces", () => window.setVisibleOnAllWorkspaces(true));
  await attempt("setSize", () => window.setSize(AMBIENT_WIDGET_SIZE));
  if (options.position && options.forcePosition !== false) {
    await applyAmbientWidgetPosition(options.position);
  }
  await window.show();
  await attempt("pin", () => system.invoke!("pin_floating_windows_to_all_desktops"));
  await attempt("setFocusable", () => window.setFocusable(false));
  if (options.autoStart) {
    markAmbientWidgetPending("toggle");
    void emitAmbientWidgetAutoStart();
    for (const delay of AUTO_START_REPEATS_MS) {
      setTimeout(() => {
        if (peekAmbientWidgetPending() === "toggle") void emitAmbientWidgetAutoStart();
      }, delay);
    }
  }
}

export async function hideAmbientWidget(): Promise<void> {
  if (!inShell()) return;
  const window = await widgetWindow();
  if (window) await attempt("hide", () => window.hide());
}

async function emit(event: string, payload?: unknown): Promise<void> {
  if (!inShell()) return;
  await attempt(event, () => system.emit(event, payload));
}

export const emitAmbientWidgetAutoStart = () => emit(AMBIENT_WIDGET_AUTO_START_EVENT);

export const emitAmbientWidgetSettings = (settings: AmbientWidgetSettings) =>
  emit(AMBIENT_WIDGET_SETTINGS_EVENT, settings);

/** Shows and focuses the main window (a delivery has arrived, or the widget sends the user). */
export async function showAmbientWidgetMainWindow(): Promise<void> {
  if (!inShell()) return;
  const main = await system.findWindow("main").catch(() => null);
  if (!main) return;
  await attempt("main show", () => main.show());
  await attempt("main setFocus", () => main.setFocus());
}

function deliverKey(): string {
  return scopedKey(
    AMBIENT_WIDGET_DELIVER_PENDING_KEY,
    currentStorageScope() ?? UNASSIGNED_ANONYMOUS_SCOPE,
  );
}

/** A delivery read from outside (storage, an event): anything but a non-blank text is nothing. */
export function readAmbientDelivery(value: unknown): AmbientDelivery | null {
  let parsed = value;
  if (typeof value === "string") {
    try {
      parsed = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (!parsed || typeof parsed !== "object") return null;
  const { observationText, recordId } = parsed as Record<string, unknown>;
  if (typeof observationText !== "string" || !observationText.trim()) return null;
  return { observationText, recordId: typeof recordId === "string" && recordId ? recordId : null };
}

export function persistAmbientWidgetDeliverPending(delivery: AmbientDelivery): void {
  try {
    storage()?.setItem(deliverKey(), JSON.stringify(delivery));
  } catch (error) {
    console.warn(`${LOG} mailbox KO`, error);
  }
}

export function peekAmbientWidgetDeliverPending(): AmbientDelivery | null {
  return readAmbientDelivery(storage()?.getItem(deliverKey()) ?? null);
}

export function consumeAmbientWidgetDeliverPending(): AmbientDelivery | null {
  const delivery = peekAmbientWidgetDeliverPending();
  storage()?.removeItem(deliverKey());
  return delivery;
}

/** Stores the delivery first: the event may reach a main window that is not listening yet. */
export async function emitAmbientWidgetDeliverDocument(delivery: AmbientDelivery): Promise<void> {
  persistAmbientWidgetDeliverPending(delivery);
  if (!inShell()) return;
  await emit(AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT, delivery);
  setTimeout(() => {
    if (peekAmbientWidgetDeliverPending())
      void emit(AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT, delivery);
  }, DELIVER_REPEAT_MS);
}

export type AmbientDeliveryOutcome = "inserted" | "proposed";

export const emitAmbientWidgetDelivered = (outcome: AmbientDeliveryOutcome) =>
  emit(AMBIENT_WIDGET_DELIVERED_EVENT, { outcome });

/** An outcome read from the event: anything else is nothing. */
export function readAmbientDeliveryOutcome(payload: unknown): AmbientDeliveryOutcome | null {
  const outcome = (payload as { outcome?: unknown } | null)?.outcome;
  return outcome === "inserted" || outcome === "proposed" ? outcome : null;
}

/** Listens to one of the widget's events inside the shell; the answer stops listening. */
export function onAmbientWidgetEvent(
  event: string,
  handler: (payload: unknown) => void,
): () => void {
  if (!isDesktopShell()) return () => undefined;
  let stop: (() => void) | null = null;
  let gone = false;
  void import("../shared/shell-client")
    .then((client) => client.listen(event, (e) => handler(e.payload)))
    .then((unlisten) => {
      if (gone) unlisten();
      else stop = unlisten;
    })
    .catch((error: unknown) => console.warn(`${LOG} listen ${event} KO`, error));
  return () => {
    gone = true;
    stop?.();
  };
}

/** What the consultation borrows from this module (the main window's toggle, the widget's hand-over). */
export const AMBIENT_WIDGET_BRIDGE = {
  show: (options: ShowAmbientWidgetOptions) => showAmbientWidget(options),
  deliverToMain: (delivery: AmbientDelivery) => void emitAmbientWidgetDeliverDocument(delivery),
};
