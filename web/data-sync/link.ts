import { apiFetch, AuthStore } from "../account";
import { serviceSocketUrl, type LinkSocket } from "../dictation";
import type { LocalEvent } from "../workspace";
import {
  applyDataSyncEvent,
  parseDataSyncEvent,
  parseDataSyncFrame,
  type DataSyncEvent,
  type DataSyncSink,
} from "./events";

export const DATA_SYNC_SOCKET_PATH = "/ws/orvane-data";
export const DATA_SYNC_EVENTS_PATH = "/api/v1/voice-recognition/orvane-events";

/** Reconnection waits: 1, 2, 4… s up to 30 s, each moved by up to a fifth either way. */
export const RECONNECT = { firstMs: 1_000, maxMs: 30_000, jitter: 0.2 } as const;

/** The service refuses these credentials: a new token is needed before trying again. */
const POLICY_VIOLATION = 1008;
const NORMAL_CLOSURE = 1000;
const CONNECTING = 0;
const OPEN = 1;

export const DATA_SYNC_LOG = {
  lost: (code: number, waitMs: number) =>
    `[orvane] WS données fermé (code ${code}) — nouvelle tentative dans ${waitMs} ms`,
  refused: "[orvane] WS données refusé (code 1008) — en attente d’un nouveau jeton",
  reconnected: "[orvane] WS données rétabli — resynchronisation",
} as const;

export function dataSyncSocketUrl(): string {
  return serviceSocketUrl(DATA_SYNC_SOCKET_PATH);
}

export interface DataSyncClock {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface DataSyncLinkOptions {
  /** Defaults to the page's WebSocket; none there means the link never opens. */
  createSocket?: (url: string) => LinkSocket;
  clock?: DataSyncClock;
  /** In [0, 1); 0.5 gives the exact waits. */
  random?: () => number;
  accessToken?: () => string | null;
  socketUrl?: () => string;
  post?: (event: DataSyncEvent) => Promise<unknown>;
  log?: (line: string) => void;
}

const pageSocket = (): ((url: string) => LinkSocket) | null =>
  typeof globalThis.WebSocket === "function"
    ? (url) => new globalThis.WebSocket(url) as unknown as LinkSocket
    : null;

const pageClock: DataSyncClock = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** The wait before the given attempt (0 first), jitter included. */
export function reconnectDelay(attempt: number, random: () => number): number {
  const base = Math.min(RECONNECT.maxMs, RECONNECT.firstMs * 2 ** Math.min(attempt, 15));
  const spread = 1 + RECONNECT.jitter * (2 * random() - 1);
  return Math.round(Math.min(RECONNECT.maxMs, base * spread));
}

/**
 * The main window's socket to the service's data events, and the publishing of this device's
 * own changes. The address carries the access token, so it is never logged or shown.
 */
export class DataSyncLink {
  private ws: LinkSocket | null = null;
  private sink: DataSyncSink | null = null;
  private wanted = false;
  private attempt = 0;
  private timer: unknown = null;
  /** Set when a socket was lost, so that the next open catches up on what it missed. */
  private missed = false;
  private readonly createSocket: ((url: string) => LinkSocket) | null;
  private readonly clock: DataSyncClock;
  private readonly random: () => number;
  private readonly accessToken: () => string | null;
  private readonly socketUrl: () => string;
  private readonly post: (event: DataSyncEvent) => Promise<unknown>;
  private readonly log: (line: string) => void;

  constructor(options: DataSyncLinkOptions = {}) {
    this.createSocket = options.createSocket ?? null;
    this.clock = options.clock ?? pageClock;
    this.random = options.random ?? Math.random;
    this.accessToken = options.accessToken ?? (() => AuthStore.getState().accessToken);
    this.socketUrl = options.socketUrl ?? dataSyncSocketUrl;
    this.post =
      options.post ?? ((event) => apiFetch(DATA_SYNC_EVENTS_PATH, { method: "POST", body: event }));
    this.log = options.log ?? ((line) => console.info(line));
  }

  connect(sink: DataSyncSink): void {
    this.sink = sink;
    this.wanted = true;
    this.open();
  }

  disconnect(): void {
    this.wanted = false;
    this.cancelRetry();
    this.attempt = 0;
    const socket = this.ws;
    this.ws = null;
    this.sink = null;
    if (!socket) return;
    try {
      socket.close(NORMAL_CLOSURE);
    } catch {
      // Already closing: nothing to end.
    }
  }

  applyLocal(event: DataSyncEvent): void {
    if (this.sink) applyDataSyncEvent(event, this.sink);
  }

  /** To this window's views at once; then, with an access token, to the other devices. */
  publish(local: LocalEvent | DataSyncEvent): void {
    const event = parseDataSyncEvent(local);
    if (!event) return;
    this.applyLocal(event);
    if (!this.accessToken()) return;
    // A lost post costs the other devices this one change; this view already has it.
    this.post(event).catch(() => undefined);
  }

  /** Whether a socket is open or opening (for the tests and the figures). */
  isConnected(): boolean {
    return this.ws !== null;
  }

  private open(): void {
    const token = this.accessToken();
    const create = this.createSocket ?? pageSocket();
    if (!this.wanted || !token || !create) return;
    if (this.ws && (this.ws.readyState === CONNECTING || this.ws.readyState === OPEN)) return;
    let socket: LinkSocket;
    try {
      socket = create(`${this.socketUrl()}?token=${encodeURIComponent(token)}`);
    } catch {
      // The constructor's message may quote the address, token included: not passed on.
      this.lost(1006);
      return;
    }
    this.ws = socket;
    socket.onopen = () => {
      if (this.ws !== socket) return;
      this.attempt = 0;
      if (!this.missed) return;
      this.missed = false;
      this.log(DATA_SYNC_LOG.reconnected);
      this.sink?.resynchronise?.();
    };
    socket.onmessage = (message) => {
      if (this.ws !== socket || !this.sink) return;
      const event = parseDataSyncFrame(message.data);
      if (event) applyDataSyncEvent(event, this.sink);
    };
    socket.onerror = () => undefined;
    socket.onclose = (closed) => {
      if (this.ws !== socket) return;
      this.ws = null;
      this.lost(typeof closed.code === "number" ? closed.code : 1006);
    };
  }

  private lost(code: number): void {
    this.missed = true;
    if (!this.wanted) return;
    if (code === POLICY_VIOLATION) {
      this.log(DATA_SYNC_LOG.refused);
      return;
    }
    if (this.timer !== null || !this.accessToken()) return;
    const wait = reconnectDelay(this.attempt++, this.random);
    this.log(DATA_SYNC_LOG.lost(code, wait));
    this.timer = this.clock.setTimeout(() => {
      this.timer = null;
      this.open();
    }, wait);
  }

  private cancelRetry(): void {
    if (this.timer === null) return;
    this.clock.clearTimeout(this.timer);
    this.timer = null;
  }
}

export const dataSyncLink = new DataSyncLink();
