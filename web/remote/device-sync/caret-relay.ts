import { isCaptureExpired, type CapturedContext, type CaretWindow } from "../../deep-text";
import { CaretContextStore, normalizeLineEnds } from "./caret-context-store";
import type { CaretContextPayload } from "../control/peer-payload";
import { DEVICE_SYNC_TEXTS } from "./texts";

export type CaretPushResult = "skipped" | "unchanged" | "cleared" | "pushed";

export const CARET_TIMING = {
  pollMs: 400,
  readTimeoutMs: 1_200,
  /** A phone that has not asked for this long is no longer looking at the caret. */
  requestFreshMs: 5_000,
  emptyReadsToClear: 2,
  previewChars: 220,
  capturePreviewChars: 90,
} as const;

export interface CaretRelayPorts {
  /** Only the desktop application can read another application's caret. */
  inShell(): boolean;
  readCaretWindow(): Promise<CaretWindow>;
  /** The user is in this application's main window. */
  mainWindowFocused(): boolean;
  /** The room is ready and a phone is in it. */
  phoneInRoom(): boolean;
  send(payload: CaretContextPayload): void;
}

interface KeptCapture {
  captured: CapturedContext;
  preview: string;
  fingerprint: string;
  takenAt: number;
}

/** `Mail (pid 431)` and `AXTextArea:Mail` both name the application "Mail". */
export function appNameOf(target: string | undefined): string | undefined {
  if (!target) return undefined;
  const bare = target.replace(/\s*\(pid\s+\d+\)$/, "");
  const name = bare.slice(bare.lastIndexOf(":") + 1).trim();
  return name === "" ? undefined : name;
}

export function caretPreview(text: string): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > CARET_TIMING.previewChars
    ? flat.slice(0, CARET_TIMING.previewChars) + "…"
    : flat;
}

/**
 * Reads the text around the caret of the application in use and relays it to a paired phone.
 * Nothing is read unless a phone is present and has asked lately: the text of another
 * application must not leave the computer for nobody.
 */
export class CaretRelay {
  private timer: ReturnType<typeof setInterval> | null = null;
  private readGeneration = 0;
  private detectedSent = false;
  private emptyReads = 0;
  private kept: KeptCapture | null = null;
  private lastPayload: CaretContextPayload | null = null;
  private lastPhoneRequestAt: number | null = null;
  private readonly requestListeners = new Set<() => void>();

  constructor(private readonly ports: CaretRelayPorts) {}

  /** A paired phone is looking: in the room, and it asked less than 5 s ago. */
  phonePresent(now = Date.now()): boolean {
    return (
      this.ports.phoneInRoom() &&
      this.lastPhoneRequestAt !== null &&
      now - this.lastPhoneRequestAt < CARET_TIMING.requestFreshMs
    );
  }

  /** A "caret_request" arrived; only a phone's opens the relay. */
  noteRequest(fromRole: string, now = Date.now()): void {
    if (fromRole !== "mobile") return;
    this.lastPhoneRequestAt = now;
    for (const listener of [...this.requestListeners]) listener();
  }

  /** Called at each phone request; returns the function that stops it. */
  onRequest(listener: () => void): () => void {
    this.requestListeners.add(listener);
    return () => this.requestListeners.delete(listener);
  }

  /** When a phone's last request goes stale; null without one. */
  requestExpiresAt(): number | null {
    return this.lastPhoneRequestAt === null
      ? null
      : this.lastPhoneRequestAt + CARET_TIMING.requestFreshMs;
  }

  get polling(): boolean {
    return this.timer !== null;
  }

  /** The last context sent, again at once (a phone that just asked). */
  pushKept(): void {
    if (this.lastPayload && this.phonePresent()) this.send(this.lastPayload);
  }

  async pushCaretContext(now = Date.now()): Promise<CaretPushResult> {
    if (!this.ports.inShell() || !this.phonePresent(now)) return "skipped";
    const generation = ++this.readGeneration;
    if (this.detectedSent && (!this.kept || isCaptureExpired(this.kept.takenAt, now))) {
      this.send({ kind: "caret_context", detected: false, preview: "" });
    }
    let read: CaretWindow;
    try {
      read = await this.readWithTimeout();
    } catch {
      return "skipped";
    }
    if (generation !== this.readGeneration) return "skipped";
    const text = normalizeLineEnds(read.windowText);
    if (text.trim() === "") {
      if (this.ports.mainWindowFocused()) return "skipped";
      this.emptyReads += 1;
      if (this.emptyReads < CARET_TIMING.emptyReadsToClear) return "unchanged";
      return this.clear() ? "cleared" : "unchanged";
    }
    this.emptyReads = 0;
    const mode = read.target ? `${read.mode}:${read.target}` : read.mode;
    const fingerprint = `${mode}\n${read.caretOffset}\n${text}`;
    const changed = this.kept?.fingerprint !== fingerprint;
    this.kept = {
      captured: { context: { window: text, caret: read.caretOffset }, mode },
      preview: text.slice(0, CARET_TIMING.capturePreviewChars),
      fingerprint,
      takenAt: now,
    };
    if (!changed && this.detectedSent) return "unchanged";
    const payload: CaretContextPayload = {
      kind: "caret_context",
      detected: true,
      preview: caretPreview(text),
      text,
      fieldLen: read.fieldLen,
    };
    const app = appNameOf(read.target);
    if (app) payload.app = app;
    this.send(payload);
    return "pushed";
  }

  startCaretPolling(): void {
    if (!this.ports.inShell()) return;
    void this.pushCaretContext();
    if (this.timer) return;
    this.timer = setInterval(() => void this.pushCaretContext(), CARET_TIMING.pollMs);
  }

  stopCaretPolling({ notifyPeer = true }: { notifyPeer?: boolean } = {}): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    this.readGeneration++;
    if (notifyPeer) this.clear();
  }

  /** Forgets the capture and tells the phone; false when there was nothing to clear. */
  private clear(): boolean {
    if (!this.kept && !this.detectedSent) return false;
    this.kept = null;
    this.send({ kind: "caret_context", detected: false, preview: "", empty: true });
    return true;
  }

  private send(payload: CaretContextPayload): void {
    this.detectedSent = payload.detected;
    this.lastPayload = payload;
    CaretContextStore.getState().setContext(payload);
    this.ports.send(payload);
  }

  private readWithTimeout(): Promise<CaretWindow> {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(DEVICE_SYNC_TEXTS.caretTimeout)),
        CARET_TIMING.readTimeoutMs,
      );
      this.ports.readCaretWindow().then(
        (read) => {
          clearTimeout(timer);
          resolve(read);
        },
        (error: unknown) => {
          clearTimeout(timer);
          reject(error instanceof Error ? error : new Error(String(error)));
        },
      );
    });
  }
}
