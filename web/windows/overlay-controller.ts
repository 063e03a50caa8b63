import type { OverlayPosition } from "../shared/settings";
import {
  type OverlayState,
  type DeepTextMessage,
  type EditPreviewItem,
  type LogicalSizeValue,
  OVERLAY_EVENTS,
  OVERLAY_LOG,
} from "./overlay-types";
import {
  anchoredOnMonitor,
  currentMonitorLogicalSize,
  DEFAULT_WORK_AREA_INSETS,
  getScreenWorkAreaInsets,
  type MonitorArea,
} from "./placement";
import { shellWindowSystem, type FloatingWindow, type WindowSystem } from "./window-seam";

export const OVERLAY_LABEL = "overlay";
export const OVERLAY_SIZE: LogicalSizeValue = Object.freeze({ width: 260, height: 64 });
export const CONFIRM_PREVIEW_WIDTH = 640;
export const CONFIRM_PREVIEW_HEIGHT_RATIO = 0.75;
export const CONFIRM_PREVIEW_SIZE: LogicalSizeValue = Object.freeze({ width: 640, height: 560 });
export const MODE_NOTIFY_MS = 2_500;
export const DEEP_TEXT_NOTICE_MS = 4_000;
export const OVERLAY_ERROR_MS = 5_000;
export const PREVIEW_COLLAPSE_DELAY_MS = 180;
export const LEVEL_INTERVAL_MS = 40;
const SIZE_SETTLE_MS = 40;
const SIZE_ACCEPTED = 0.85;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function log(message: string, error?: unknown): void {
  if (error === undefined) console.info(`${OVERLAY_LOG} ${message}`);
  else console.warn(`${OVERLAY_LOG} ${message}`, error);
}

/** Runs `step`, logging its failure; the caller goes on either way. */
async function attempt(message: string, step: () => Promise<unknown>): Promise<boolean> {
  try {
    await step();
    return true;
  } catch (error) {
    log(message, error);
    return false;
  }
}

/** The preview's size on a monitor of `monitor` (logical); without a monitor the fallback. */
export function confirmPreviewSize(monitor: LogicalSizeValue | null): LogicalSizeValue {
  if (!monitor) return { ...CONFIRM_PREVIEW_SIZE };
  return {
    width: Math.round(
      Math.min(Math.max(260, CONFIRM_PREVIEW_WIDTH), Math.max(260, monitor.width - 48)),
    ),
    height: Math.round(
      Math.min(
        Math.max(64, CONFIRM_PREVIEW_HEIGHT_RATIO * monitor.height),
        Math.max(64, monitor.height - 48),
      ),
    ),
  };
}

function sanitizedLevel(level: number): number {
  return Number.isFinite(level) ? Math.min(Math.max(level, 0), 1) : 0;
}

type TimerName = "mode" | "deepText" | "error";

/**
 * Mirrors the dictation on the overlay window. Window work runs on one chain, one operation
 * after the other, and a synchronisation overtaken by a newer one drops the rest of its work,
 * so a slow window interface still ends in the last state.
 */
export class OverlayController {
  #generation = 0;
  #chain: Promise<void> = Promise.resolve();
  #container: LogicalSizeValue | null = null;
  #timers: Partial<Record<TimerName, ReturnType<typeof setTimeout>>> = {};
  #lastLevelAt = Number.NEGATIVE_INFINITY;

  constructor(
    private readonly system: WindowSystem = shellWindowSystem,
    private readonly now: () => number = () => Date.now(),
  ) {}

  get #active(): boolean {
    return this.system.invoke !== null;
  }

  #cancel(name: TimerName): void {
    clearTimeout(this.#timers[name]);
    delete this.#timers[name];
  }

  #restoreLater(name: TimerName, ms: number, state: OverlayState): void {
    this.#cancel(name);
    this.#timers[name] = setTimeout(() => {
      delete this.#timers[name];
      void this.syncOverlay(state);
    }, ms);
  }

  async #emit(event: string, payload?: unknown): Promise<void> {
    await this.system.emit(event, payload);
  }

  /** Resolves once this synchronisation's work has run (or was dropped). */
  syncOverlay(state: OverlayState): Promise<void> {
    if (!this.#active) return Promise.resolve();
    const generation = ++this.#generation;
    // A running dictation is never overwritten by an older notice's restore.
    if (state.status === "recording" || state.status === "processing") {
      this.#cancel("mode");
      this.#cancel("deepText");
      this.#cancel("error");
    }
    const run = this.#chain.then(() => this.#sync(state, generation));
    this.#chain = run.catch(() => undefined);
    return this.#chain;
  }

  async #sync(state: OverlayState, generation: number): Promise<void> {
    const stale = () => generation !== this.#generation;
    if (stale()) return;
    await attempt("emit state KO", () => this.#emit(OVERLAY_EVENTS.state, state));
    if (stale()) return;
    const window = await this.#find("syncOverlay");
    if (!window || stale()) return;
    if (state.status === "error" || (state.status === "idle" && !state.alwaysVisible)) {
      await attempt("hide KO", () => window.hide());
      return;
    }
    await attempt("setFocusable KO", () => window.setFocusable(false));
    if (stale()) return;
    await attempt("setVisibleOnAllWorkspaces KO", () => window.setVisibleOnAllWorkspaces(true));
    if (stale()) return;
    await attempt("setIgnoreCursorEvents KO", () => window.setIgnoreCursorEvents(true));
    if (stale()) return;
    await attempt("positionnement KO", () =>
      this.#position(window, state.position, state.adaptToDock, this.#container ?? OVERLAY_SIZE),
    );
    if (stale()) return;
    if (await attempt("show KO", () => window.show())) log("show OK");
    const invoke = this.system.invoke;
    if (invoke)
      await attempt("pin_floating_windows_to_all_desktops KO", () =>
        invoke("pin_floating_windows_to_all_desktops"),
      );
  }

  async #find(caller: string): Promise<FloatingWindow | null> {
    try {
      const window = await this.system.findWindow(OVERLAY_LABEL);
      if (!window) log(`fenêtre "${OVERLAY_LABEL}" introuvable (${caller})`);
      return window;
    } catch (error) {
      log(`fenêtre "${OVERLAY_LABEL}" KO (${caller})`, error);
      return null;
    }
  }

  async #position(
    window: FloatingWindow,
    position: OverlayPosition,
    adaptToDock: boolean,
    size: LogicalSizeValue,
    known?: MonitorArea | null,
  ): Promise<void> {
    const monitor = known ?? (await currentMonitorLogicalSize(window));
    if (!monitor) {
      log("moniteur indisponible → position par défaut conservée");
      return;
    }
    const insets = adaptToDock
      ? await getScreenWorkAreaInsets(this.system.invoke)
      : { ...DEFAULT_WORK_AREA_INSETS };
    const point = anchoredOnMonitor(position, monitor, size, insets);
    console.info(`${OVERLAY_LOG} position calculée`, { position, monitor, size, insets, point });
    await window.setPosition(point);
  }

  /** Levels closer than 40 ms to the last one sent are dropped. */
  emitOverlayLevel(level: number): void {
    if (!this.#active) return;
    const now = this.now();
    if (now - this.#lastLevelAt < LEVEL_INTERVAL_MS) return;
    this.#lastLevelAt = now;
    this.#emit(OVERLAY_EVENTS.level, sanitizedLevel(level)).catch(() => undefined);
  }

  async notifyOverlayModeSwitch(state: OverlayState): Promise<void> {
    if (!this.#active) return;
    this.#cancel("mode");
    const shown = this.syncOverlay({ ...state, alwaysVisible: true });
    this.#restoreLater("mode", MODE_NOTIFY_MS, state);
    await shown;
    await this.#emit(OVERLAY_EVENTS.modeNotify, state.mode).catch(() => undefined);
  }

  async showOverlayDeepText(state: OverlayState, message: string, detail?: string): Promise<void> {
    if (!this.#active) return;
    this.#cancel("deepText");
    const shown = this.syncOverlay({ ...state, alwaysVisible: true });
    this.#restoreLater("deepText", DEEP_TEXT_NOTICE_MS, state);
    await shown;
    const notice: DeepTextMessage = { message, sticky: false };
    if (detail !== undefined) notice.detail = detail;
    await this.#emit(OVERLAY_EVENTS.deepText, notice).catch(() => undefined);
  }

  showOverlayDeepTextIdle(
    state: OverlayState,
    notice: { message: string; detail?: string },
  ): Promise<void> {
    return this.showOverlayDeepText({ ...state, status: "idle" }, notice.message, notice.detail);
  }

  async showOverlayError(state: OverlayState, message: string): Promise<void> {
    if (!this.#active) return;
    this.#cancel("error");
    const shown = this.syncOverlay({ ...state, status: "idle", alwaysVisible: true });
    this.#restoreLater("error", OVERLAY_ERROR_MS, state);
    await shown;
    await this.#emit(OVERLAY_EVENTS.error, message).catch(() => undefined);
  }

  /** Moves the overlay at once (the position picker). */
  async applyPosition(position: OverlayPosition, adaptToDock: boolean): Promise<void> {
    if (!this.#active) return;
    const window = await this.#find("applyPosition");
    if (!window) return;
    await attempt("positionnement KO (applyPosition)", () =>
      this.#position(window, position, adaptToDock, this.#container ?? OVERLAY_SIZE),
    );
  }

  /** Grows the overlay into the voice-edit preview, then shows it. */
  async showOverlayConfirmPreview(
    state: OverlayState,
    message: string,
    edits: EditPreviewItem[],
    total: number = edits.length,
  ): Promise<void> {
    if (!this.#active) return;
    this.#cancel("deepText");
    let container: LogicalSizeValue = { ...CONFIRM_PREVIEW_SIZE };
    try {
      const window = await this.#find("showOverlayConfirmPreview");
      if (window) {
        const monitor = await currentMonitorLogicalSize(window);
        container = await this.#resizeForConfirm(window, confirmPreviewSize(monitor));
        this.#container = container;
        await this.#position(window, state.position, state.adaptToDock, container, monitor);
        log("confirm conteneur prêt");
      }
    } catch (error) {
      log("agrandissement confirm KO", error);
      container = { ...CONFIRM_PREVIEW_SIZE };
    }
    this.#container = container;
    await this.syncOverlay({ ...state, status: "idle", alwaysVisible: true });
    const notice: DeepTextMessage = { message, sticky: true, edits, total, container };
    await this.#emit(OVERLAY_EVENTS.deepText, notice).catch(() => undefined);
  }

  async #resizeForConfirm(
    window: FloatingWindow,
    wanted: LogicalSizeValue,
  ): Promise<LogicalSizeValue> {
    const setSize = () =>
      attempt("setSize confirm refusé — vérifier core:window:allow-set-size", () =>
        window.setSize(wanted),
      );
    const read = async (): Promise<LogicalSizeValue | null> => {
      try {
        const [inner, scale] = await Promise.all([window.innerSize(), window.scaleFactor()]);
        const factor = Number.isFinite(scale) && scale > 0 ? scale : 1;
        const size = {
          width: Math.round(inner.width / factor),
          height: Math.round(inner.height / factor),
        };
        return size.width > 0 && size.height > 0 ? size : null;
      } catch {
        return null;
      }
    };
    const reached = (size: LogicalSizeValue | null) =>
      size !== null &&
      size.width >= SIZE_ACCEPTED * wanted.width &&
      size.height >= SIZE_ACCEPTED * wanted.height;
    await setSize();
    await sleep(SIZE_SETTLE_MS);
    let size = await read();
    if (!reached(size)) {
      await setSize();
      await sleep(SIZE_SETTLE_MS);
      size = await read();
    }
    if (reached(size)) return wanted;
    log("taille confirm non appliquée");
    return size ?? { ...OVERLAY_SIZE };
  }

  /** Shrinks the preview back to the compact card once the page has switched to it. */
  async hideOverlayConfirmPreview(state: OverlayState): Promise<void> {
    if (!this.#active) return;
    const generation = this.#generation;
    this.#container = null;
    await attempt("annonce de repli KO", async () => {
      await this.#emit(OVERLAY_EVENTS.deepTextCollapse);
      await sleep(PREVIEW_COLLAPSE_DELAY_MS);
    });
    await attempt("restauration taille overlay KO", async () => {
      const window = await this.#find("hideOverlayConfirmPreview");
      if (!window) return;
      await window.setSize(OVERLAY_SIZE);
      await this.#position(window, state.position, state.adaptToDock, OVERLAY_SIZE);
      if (!state.alwaysVisible && generation === this.#generation) await window.hide();
    });
    await this.#emit(OVERLAY_EVENTS.deepText, { message: "", sticky: false }).catch(
      () => undefined,
    );
    if (generation === this.#generation) await this.syncOverlay({ ...state, status: "idle" });
  }
}

/** The main window's controller of the overlay. */
export const overlayController = new OverlayController();
export const syncOverlay = (state: OverlayState) => overlayController.syncOverlay(state);
export const emitOverlayLevel = (level: number) => overlayController.emitOverlayLevel(level);
export const notifyOverlayModeSwitch = (state: OverlayState) =>
  overlayController.notifyOverlayModeSwitch(state);
export const showOverlayDeepText = (state: OverlayState, message: string, detail?: string) =>
  overlayController.showOverlayDeepText(state, message, detail);
export const showOverlayDeepTextIdle = (
  state: OverlayState,
  notice: { message: string; detail?: string },
) => overlayController.showOverlayDeepTextIdle(state, notice);
export const showOverlayError = (state: OverlayState, message: string) =>
  overlayController.showOverlayError(state, message);
export const showOverlayConfirmPreview = (
  state: OverlayState,
  message: string,
  edits: EditPreviewItem[],
  total?: number,
) => overlayController.showOverlayConfirmPreview(state, message, edits, total);
export const hideOverlayConfirmPreview = (state: OverlayState) =>
  overlayController.hideOverlayConfirmPreview(state);
export const applyPosition = (position: OverlayPosition, adaptToDock: boolean) =>
  overlayController.applyPosition(position, adaptToDock);
