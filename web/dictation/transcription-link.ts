import {
  AuthStore,
  currentStorageScope,
  ensureAnonymousSession,
  onStorageScopeChange,
  refreshAnonymousSession,
  type StorageScope,
  type StorageScopeListener,
} from "../account";
import { bytesToBase64 } from "../audio";
import type { DeviceKind } from "../shared/platform";
import {
  LinkClosedError,
  NothingSentError,
  ReconnectCancelledError,
  RecordingDiscardedError,
  ResumeRefusedError,
} from "./errors";
import { buildConnectUrl, voiceRecognitionSocketUrl, type ConnectCredentials } from "./socket-url";
import { markDictationStage } from "./stage-marks";
import { LINK_LOG, LINK_TEXTS, RESUME_REFUSAL_CODES } from "./texts";

export type LinkPhase = "idle" | "starting" | "recording" | "stopped" | "transcribing";
export type RecordKind = "voice_dictation" | "ambient_transcription" | "assistant";
/** Why a transcript that was passed on may lack part of the dictation. */
export type TranscriptIncompleteReason = "failed" | "aborted" | "undrained";
export type ConnectionStatus = "reconnecting" | "restored";

/** Relayed between an account's devices; its fields travel beside the message's type. */
export type RelayFields = { [field: string]: unknown };

export type PeerPresenceEvent =
  | { type: "peer_state"; roles: string[]; devices?: string[] }
  | { type: "peer_connected" | "peer_disconnected"; role: string; device?: string };
export interface PeerEvent {
  fromRole: string;
  payload: RelayFields;
}
export interface SessionSupersededEvent {
  role: string;
  reason: string;
  deviceInstance?: string;
}

export interface LinkCallbacks {
  onPartial?: (text: string) => void;
  onError?: (error: Error) => void;
  onConnectionStatus?: (status: ConnectionStatus) => void;
  onWarning?: (error: Error) => void;
  onRecordingLimit?: (error: Error) => void;
}

export interface LinkConnectOptions {
  device?: DeviceKind;
  /** The account room's id; dictation links have none. */
  session?: string;
  onPeerPresence?: (event: PeerPresenceEvent) => void;
  onPeerEvent?: (event: PeerEvent) => void;
  onReady?: () => void;
  onOpen?: () => void;
  onClosed?: () => void;
  onSessionSuperseded?: (event: SessionSupersededEvent) => void;
}

/** What the link uses of a WebSocket; the page's own fits, and so does a test's script. */
export interface LinkSocket {
  readonly readyState: number;
  onopen: ((event: unknown) => void) | null;
  onclose: ((event: { code?: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  send(data: string): void;
  close(code?: number, reason?: string): void;
}
export type SocketFactory = (url: string) => LinkSocket;

export interface LinkClock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

/** The account the link speaks for: its credentials and the scope they belong to. */
export interface LinkAccount {
  credentials(): ConnectCredentials;
  scope(): StorageScope | null;
  ensureAnonymousSession(): Promise<string | null>;
  refreshAnonymousSession(): Promise<string | null>;
  onScopeChange(listener: StorageScopeListener): () => void;
}

export interface TranscriptionLinkOptions {
  maxUnackedAudioBytes?: number;
  createSocket?: SocketFactory;
  clock?: LinkClock;
  account?: LinkAccount;
  /** The socket address without its query; defaults to the environment's. */
  socketUrl?: () => string;
}

export const LINK_TIMING = {
  openTimeoutMs: 8_000,
  connectRetryWaitsMs: [300, 800, 1_500],
  reconnectWaitsMs: [500, 1_000, 2_000, 4_000],
  reconnectBudgetMs: 40_000,
  resumeAckTimeoutMs: 10_000,
  startAckTimeoutMs: 10_000,
  watchdogPeriodMs: 1_000,
  stallMs: 8_000,
  drainLimitMs: 10_000,
  drainSliceMs: 500,
  stopAckMs: 4_000,
  transcriptionIdleMs: 90_000,
  transcriptionTotalMs: 600_000,
} as const;
export const DEFAULT_MAX_UNACKED_AUDIO_BYTES = 24 * 1024 * 1024;
export const TRANSCRIPTION_MODEL = "whisper-large-v3-turbo";
const SOCKET_OPEN = 1;
const SOCKET_CLOSING = 2;

const pageClock: LinkClock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

const pageSocket: SocketFactory = (url) => new WebSocket(url) as unknown as LinkSocket;

const authStoreAccount: LinkAccount = {
  credentials: () => {
    const { accessToken, anonId } = AuthStore.getState();
    return { accessToken, anonId };
  },
  scope: currentStorageScope,
  ensureAnonymousSession,
  refreshAnonymousSession,
  onScopeChange: onStorageScopeChange,
};

interface Wait<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: Error): void;
}

function wait<T>(): Wait<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  // Nobody may be listening when a wait is settled by a disconnect.
  promise.catch(() => undefined);
  return { promise, resolve, reject };
}

interface UnackedChunk {
  seq: number;
  wav: ArrayBuffer;
  sentAt: number | null;
}

interface PendingTranscription {
  wait: Wait<string>;
  sessionId: string;
  incomplete: TranscriptIncompleteReason | null;
}

type Fields = Record<string, unknown>;

function isRecord(value: unknown): value is Fields {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
const text = (value: unknown): string | undefined =>
  typeof value === "string" ? value : undefined;
const nonEmpty = (value: unknown): string | undefined =>
  typeof value === "string" && value !== "" ? value : undefined;

/**
 * The client of the dictation socket: one recording at a time, numbered chunks resent after a
 * lost link until acknowledged, then the transcription; also the relay between an account's
 * devices. Everything runs on the page's event loop.
 */
export class TranscriptionLink {
  private ws: LinkSocket | null = null;
  private callbacks: LinkCallbacks = {};
  private connectOptions: LinkConnectOptions = {};
  private recordingSessionId: string | null = null;
  private phase: LinkPhase = "idle";
  private sequenceNumber = 1;
  private sentAudioChunks = 0;
  private unacked: UnackedChunk[] = [];
  private unackedBytes = 0;
  private lastSentSeq = 0;
  private maxSentSeq = 0;
  private droppedAudioChunks = 0;
  private audioCapped = false;
  private drained: Wait<void> | null = null;
  private reconnecting: Promise<void> | null = null;
  private resumeAck: Wait<number> | null = null;
  private finishing = false;
  private lastAckAt = 0;
  private ackWatchdog: unknown = null;
  private recordingStarted: Wait<void> | null = null;
  private recordingStopped: Wait<void> | null = null;
  private transcription: PendingTranscription | null = null;
  private transcriptionIdleTimer: unknown = null;
  private transcriptionMaxTimer: unknown = null;
  private recordingStopSent: string | null = null;
  private lastDictationRecordId: string | null = null;
  private readonly maxUnackedBytes: number;

  /** A `start_recording` is out and its `recording_started` still welcome. */
  private startOutstanding = false;
  /** The last start went unanswered: the socket may be half-open. */
  private socketUntrusted = false;
  /** The account of the open socket, and of the running recording. */
  private linkScope: StorageScope | null = null;
  private recordingScope: StorageScope | null = null;
  /** The account changed while busy: the link closes when the work ends. */
  private scopeStale = false;
  private stopWatchingScope: (() => void) | null = null;
  private connecting: Promise<void> | null = null;
  /** Changes at every disconnect, so that work begun before it stops. */
  private generation = 0;
  private undrainedSessionId: string | null = null;
  private lastIncomplete: TranscriptIncompleteReason | null = null;

  private readonly createSocket: SocketFactory;
  private readonly clock: LinkClock;
  private readonly account: LinkAccount;
  private readonly socketUrl: () => string;

  constructor(options: TranscriptionLinkOptions = {}) {
    this.maxUnackedBytes = options.maxUnackedAudioBytes ?? DEFAULT_MAX_UNACKED_AUDIO_BYTES;
    this.createSocket = options.createSocket ?? pageSocket;
    this.clock = options.clock ?? pageClock;
    this.account = options.account ?? authStoreAccount;
    this.socketUrl = options.socketUrl ?? (() => voiceRecognitionSocketUrl());
  }

  // ---- public interface -------------------------------------------------------------------

  connect(callbacks: LinkCallbacks = {}, options: LinkConnectOptions = {}): Promise<void> {
    this.callbacks = callbacks;
    this.connectOptions = options;
    // A recording being resumed owns the socket; a second opening would take it away.
    if (this.reconnecting) {
      return this.reconnecting
        .catch(() => undefined)
        .then(() => (this.socketOpen() ? undefined : this.connect(callbacks, options)));
    }
    if (this.socketOpen()) {
      const otherAccount = this.phase === "idle" && this.account.scope() !== this.linkScope;
      if (!this.socketUntrusted && !otherAccount) return Promise.resolve();
      this.quietClose();
      this.scopeStale = false;
    }
    if (!this.connecting) {
      const running = this.connectSeries().finally(() => {
        if (this.connecting === running) this.connecting = null;
      });
      this.connecting = running;
    }
    return this.connecting;
  }

  async startRecording(_language?: string): Promise<void> {
    if (!this.socketOpen()) throw new Error(LINK_TEXTS.notConnected);
    this.resetRecording();
    this.recordingScope = this.linkScope;
    this.phase = "starting";
    this.lastAckAt = this.clock.now();
    this.startWatchdog();
    const started = wait<void>();
    this.recordingStarted = started;
    this.startOutstanding = true;
    this.send({
      type: "start_recording",
      data: { format: "wav", sample_rate: 16000, channels: 1, bit_depth: 16 },
    });
    const timer = this.clock.setTimeout(() => {
      if (this.recordingStarted === started) this.startNotConfirmed(started);
    }, LINK_TIMING.startAckTimeoutMs);
    try {
      await started.promise;
    } finally {
      this.clock.clearTimeout(timer);
      if (this.recordingStarted === started) this.recordingStarted = null;
    }
  }

  sendAudio(wav: ArrayBuffer): void {
    if (this.phase !== "starting" && this.phase !== "recording") return;
    const size = wav.byteLength;
    if (this.audioCapped || this.unackedBytes + size > this.maxUnackedBytes) {
      this.droppedAudioChunks++;
      if (!this.audioCapped) this.capRecording();
      return;
    }
    this.unacked.push({ seq: this.sequenceNumber++, wav, sentAt: null });
    this.unackedBytes += size;
    this.pumpUnacked();
  }

  async finishRecording(kind: RecordKind = "voice_dictation"): Promise<string> {
    const generation = this.generation;
    this.finishing = true;
    try {
      this.reconnectIfClosing();
      if (this.reconnecting) await this.reconnecting;
      if (!this.socketOpen()) throw new Error(LINK_TEXTS.notConnected);
      const sessionId = this.recordingSessionId;
      if (!sessionId) throw new Error(LINK_TEXTS.noActiveSession);
      await this.drain(sessionId, generation);
      this.phase = "stopped";
      this.send({ type: "stop_recording", data: { session_id: sessionId } });
      this.recordingStopSent = sessionId;
      await this.waitRecordingStopped();
      markDictationStage("recording-stopped");
      this.checkGeneration(generation);
      if (this.sentAudioChunks === 0) {
        this.toIdle();
        throw new NothingSentError();
      }
      this.reconnectIfClosing();
      if (this.reconnecting) await this.reconnecting;
      this.checkGeneration(generation);
      if (!this.socketOpen()) {
        this.toIdle();
        throw new Error(LINK_TEXTS.notConnected);
      }
      return await this.requestTranscription(sessionId, kind);
    } finally {
      this.finishing = false;
    }
  }

  async discardRecording(): Promise<void> {
    const sessionId = this.recordingSessionId;
    this.recordingSessionId = null;
    this.abandonPendingStart();
    this.stopWatchdog();
    this.clearQueue();
    this.phase = "idle";
    try {
      if (!sessionId || !this.socketOpen()) return;
      this.send({ type: "stop_recording", data: { session_id: sessionId } });
      this.recordingStopSent = sessionId;
      await this.waitRecordingStopped();
    } catch {
      console.warn(LINK_LOG.discardFailed);
    } finally {
      // A link whose account changed closes only once the service has the stop.
      this.toIdle();
    }
  }

  async retryTranscription(kind: RecordKind, sessionId?: string): Promise<string> {
    if (sessionId) this.recordingSessionId = sessionId;
    const id = this.recordingSessionId;
    if (!id) throw new Error(LINK_TEXTS.nothingToTranscribe);
    if (this.reconnecting) await this.reconnecting.catch(() => undefined);
    if (!this.socketOpen()) await this.connect(this.callbacks, this.connectOptions);
    if (!this.socketOpen()) throw new Error(LINK_TEXTS.notConnected);
    if (this.recordingStopSent !== id) {
      this.send({ type: "stop_recording", data: { session_id: id } });
      this.recordingStopSent = id;
      await this.waitRecordingStopped();
    }
    return this.requestTranscription(id, kind);
  }

  sendRelay(payload: RelayFields): void {
    if (!this.socketOpen()) return;
    const fields: RelayFields = { ...payload };
    delete fields.type;
    this.send({ type: "relay", ...fields });
  }

  /** Forgets the socket and the recording; every pending wait fails with `LinkClosedError`. */
  disconnect(): void {
    this.generation++;
    const old = this.ws;
    this.ws = null;
    this.recordingSessionId = null;
    this.phase = "idle";
    this.stopWatchdog();
    this.clearTranscriptionTimers();
    this.sequenceNumber = 1;
    this.clearQueue();
    this.startOutstanding = false;
    this.socketUntrusted = false;
    this.scopeStale = false;
    this.linkScope = null;
    this.reconnecting = null;
    this.connecting = null;
    const closed = new LinkClosedError();
    for (const pending of [
      this.recordingStarted,
      this.drained,
      this.recordingStopped,
      this.resumeAck,
      this.transcription?.wait,
    ]) {
      pending?.reject(closed);
    }
    this.recordingStarted = this.drained = this.recordingStopped = this.resumeAck = null;
    this.transcription = null;
    this.stopWatchingScope?.();
    this.stopWatchingScope = null;
    if (old) closeSocket(old, 1000);
  }

  currentPhase(): LinkPhase {
    return this.phase;
  }

  async awaitLink(): Promise<void> {
    this.reconnectIfClosing();
    if (this.reconnecting) await this.reconnecting;
    if (!this.socketOpen()) throw new Error(LINK_TEXTS.notConnected);
  }

  getRecordingSessionId(): string | null {
    return this.recordingSessionId;
  }

  getLastDictationRecordId(): string | null {
    return this.lastDictationRecordId;
  }

  getDroppedAudioChunks(): number {
    return this.droppedAudioChunks;
  }

  /** Null after a complete transcript; else why the last one may lack part of the dictation. */
  getLastTranscriptIncomplete(): TranscriptIncompleteReason | null {
    return this.lastIncomplete;
  }

  // ---- connection --------------------------------------------------------------------------

  private socketOpen(): boolean {
    return this.ws !== null && this.ws.readyState === SOCKET_OPEN;
  }

  private report(error: Error): Error {
    this.callbacks.onError?.(error);
    return error;
  }

  private async connectSeries(): Promise<void> {
    const generation = this.generation;
    let credentials = this.account.credentials();
    if (!credentials.accessToken) {
      await this.account.ensureAnonymousSession().catch(() => null);
      this.checkGeneration(generation);
      credentials = this.account.credentials();
    }
    if (!credentials.accessToken && !credentials.anonId) {
      throw this.report(new Error(LINK_TEXTS.authMissing));
    }
    let scope = this.account.scope();
    let opened = await this.connectWithRetries(credentials, generation);
    if (!opened && !credentials.accessToken && credentials.anonId) {
      const fresh = await this.account.refreshAnonymousSession().catch(() => null);
      this.checkGeneration(generation);
      if (fresh) {
        credentials = this.account.credentials();
        scope = this.account.scope();
        opened = await this.connectWithRetries(credentials, generation);
      }
    }
    if (!opened) throw this.report(new Error(LINK_TEXTS.unreachable));
    this.linkScope = scope;
    this.socketUntrusted = false;
    this.scopeStale = false;
    this.stopWatchingScope ??= this.account.onScopeChange((next) => this.scopeChanged(next));
  }

  private async connectWithRetries(
    credentials: ConnectCredentials,
    generation: number,
  ): Promise<boolean> {
    const url = buildConnectUrl(this.socketUrl(), credentials, this.connectOptions);
    const waits = LINK_TIMING.connectRetryWaitsMs;
    for (let attempt = 0; attempt <= waits.length; attempt++) {
      try {
        await this.openSocket(url);
        this.checkGeneration(generation);
        return true;
      } catch (error) {
        if (error instanceof LinkClosedError) throw error;
        this.checkGeneration(generation);
      }
      const pause = waits[attempt];
      if (pause !== undefined) await this.sleep(pause);
      this.checkGeneration(generation);
    }
    return false;
  }

  /** One socket opening; settles in every case, and never quotes the address (it holds the token). */
  private openSocket(url: string): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      let socket: LinkSocket;
      try {
        socket = this.createSocket(url);
      } catch {
        reject(new Error(LINK_TEXTS.socketError));
        return;
      }
      this.ws = socket;
      let opened = false;
      let settled = false;
      const fail = (message: string) => {
        if (settled) return;
        settled = true;
        reject(new Error(message));
      };
      const timer = this.clock.setTimeout(() => {
        if (opened) return;
        if (this.ws === socket) {
          this.ws = null;
          closeSocket(socket);
        }
        fail(LINK_TEXTS.openTimeout);
      }, LINK_TIMING.openTimeoutMs);
      socket.onopen = () => {
        this.clock.clearTimeout(timer);
        if (this.ws !== socket) {
          // Given up on meanwhile: nobody will use it.
          closeSocket(socket);
          fail(LINK_TEXTS.closedBeforeOpen);
          return;
        }
        opened = true;
        settled = true;
        this.connectOptions.onOpen?.();
        resolve();
      };
      socket.onerror = () => {
        this.clock.clearTimeout(timer);
        fail(LINK_TEXTS.socketError);
      };
      socket.onmessage = (event) => {
        if (this.ws === socket) this.receive(event?.data);
      };
      socket.onclose = (event) => {
        this.clock.clearTimeout(timer);
        if (this.ws !== socket) {
          fail(LINK_TEXTS.closedBeforeOpen);
          return;
        }
        this.ws = null;
        if (!opened) fail(LINK_TEXTS.closedBeforeOpen);
        this.resumeAck?.reject(new Error(LINK_TEXTS.closedDuringResume));
        this.connectOptions.onClosed?.();
        const code = typeof event?.code === "number" ? event.code : 1006;
        if (opened) this.handleUnexpectedClose(code);
      };
    });
  }

  /**
   * A socket the service has begun to close carries nothing more: a recording on it resumes
   * at once, without waiting for its close event, which a page may deliver late.
   */
  private reconnectIfClosing(): void {
    if (this.reconnecting || this.ws?.readyState !== SOCKET_CLOSING) return;
    if (this.phase === "starting" || this.phase === "recording" || this.phase === "stopped") {
      this.reconnectDuringRecording().catch(() => undefined);
    }
  }

  /** Forgets the socket before closing it, so that its close event does nothing. */
  private quietClose(): void {
    const socket = this.ws;
    this.ws = null;
    if (socket) closeSocket(socket);
  }

  private handleUnexpectedClose(code: number): void {
    switch (this.phase) {
      case "starting":
      case "recording":
      case "stopped":
        console.warn(LINK_LOG.cut(code));
        this.reconnectDuringRecording().catch(() => undefined);
        return;
      case "transcribing": {
        const error = new Error(LINK_TEXTS.transcriptionCut);
        if (this.transcription) this.transcription.wait.reject(error);
        else this.report(error);
        return;
      }
      case "idle":
        this.report(
          new Error(code === 1006 ? LINK_TEXTS.idleClosed1006 : LINK_TEXTS.idleClosed(code)),
        );
    }
  }

  private scopeChanged(next: StorageScope | null): void {
    if (this.linkScope === null || next === this.linkScope) return;
    if (this.isBusy()) this.scopeStale = true;
    else this.disconnect();
  }

  private isBusy(): boolean {
    return this.phase !== "idle" || this.transcription !== null || this.reconnecting !== null;
  }

  /** Back to idle; a link whose account changed meanwhile closes once the work has ended. */
  private toIdle(): void {
    this.phase = "idle";
    if (!this.scopeStale) return;
    queueMicrotask(() => {
      if (this.scopeStale && !this.isBusy()) this.disconnect();
    });
  }

  // ---- reconnection during a recording ----------------------------------------------------

  private reconnectDuringRecording(): Promise<void> {
    if (this.reconnecting) return this.reconnecting;
    const running = this.runReconnection().finally(() => {
      if (this.reconnecting === running) this.reconnecting = null;
    });
    this.reconnecting = running;
    running.catch(() => undefined);
    return running;
  }

  private async runReconnection(): Promise<void> {
    const generation = this.generation;
    this.lastSentSeq = 0;
    this.callbacks.onConnectionStatus?.("reconnecting");
    const startedAt = this.clock.now();
    const waits = LINK_TIMING.reconnectWaitsMs;
    for (let attempt = 0; ; attempt++) {
      const pause = waits[Math.min(attempt, waits.length - 1)]!;
      if (this.clock.now() - startedAt + pause > LINK_TIMING.reconnectBudgetMs) {
        return this.giveUp(new Error(LINK_TEXTS.reconnectBudget));
      }
      await this.sleep(pause);
      this.checkGeneration(generation);
      if (this.phase === "idle" || this.phase === "transcribing") {
        throw new ReconnectCancelledError();
      }
      if (this.ws) {
        // Still closing, its close event not come: given up on as cut.
        this.quietClose();
        this.connectOptions.onClosed?.();
        console.warn(LINK_LOG.cut(1006));
      }
      // Only the recording's own account may resume it.
      if (this.account.scope() !== this.recordingScope) {
        return this.giveUp(new ResumeRefusedError());
      }
      try {
        await this.openSocket(
          buildConnectUrl(this.socketUrl(), this.account.credentials(), this.connectOptions),
        );
      } catch {
        this.checkGeneration(generation);
        continue;
      }
      this.checkGeneration(generation);
      // The phase may have changed while the socket opened.
      if (this.currentPhase() === "idle") {
        this.quietClose();
        throw new ReconnectCancelledError();
      }
      try {
        await this.restoreServerSession();
      } catch (error) {
        if (error instanceof ResumeRefusedError) return this.giveUp(error);
        this.checkGeneration(generation);
        this.quietClose();
        continue;
      }
      console.info(LINK_LOG.restored);
      this.callbacks.onConnectionStatus?.("restored");
      this.reconnecting = null;
      this.pumpUnacked();
      return;
    }
  }

  private giveUp(error: Error): never {
    console.warn(LINK_LOG.resumeImpossible, error.message);
    const callerWaits = this.phase === "starting" || this.finishing;
    this.stopWatchdog();
    this.clearQueue();
    this.startOutstanding = false;
    this.reconnecting = null;
    this.toIdle();
    this.recordingStarted?.reject(error);
    this.recordingStopped?.reject(error);
    if (!callerWaits) this.report(error);
    throw error;
  }

  private async restoreServerSession(): Promise<void> {
    if (this.phase === "stopped") return;
    const ack = wait<number>();
    this.resumeAck = ack;
    const timer = this.clock.setTimeout(
      () => ack.reject(new Error(LINK_TEXTS.noResumeAck)),
      LINK_TIMING.resumeAckTimeoutMs,
    );
    if (this.phase === "starting" || !this.recordingSessionId) {
      this.startOutstanding = true;
      this.send({
        type: "start_recording",
        data: { format: "wav", sample_rate: 16000, channels: 1, bit_depth: 16 },
      });
    } else {
      this.send({ type: "resume_recording", session_id: this.recordingSessionId });
    }
    let acknowledged: number;
    try {
      acknowledged = await ack.promise;
    } finally {
      this.clock.clearTimeout(timer);
      if (this.resumeAck === ack) this.resumeAck = null;
    }
    this.dropAcknowledged(acknowledged);
    this.lastSentSeq = 0;
    for (const chunk of this.unacked) chunk.sentAt = null;
  }

  // ---- audio -------------------------------------------------------------------------------

  /** A start still waiting learns that its recording is gone; a late answer will be stopped. */
  private abandonPendingStart(): void {
    this.startOutstanding = false;
    this.recordingStarted?.reject(new RecordingDiscardedError());
    this.recordingStarted = null;
  }

  private resetRecording(): void {
    this.abandonPendingStart();
    this.recordingSessionId = null;
    this.sequenceNumber = 1;
    this.sentAudioChunks = 0;
    this.droppedAudioChunks = 0;
    this.lastSentSeq = 0;
    this.maxSentSeq = 0;
    this.clearQueue();
    this.audioCapped = false;
    this.recordingStopSent = null;
    this.finishing = false;
    this.scopeStale = this.scopeStale && this.account.scope() !== this.linkScope;
  }

  private clearQueue(): void {
    this.unacked = [];
    this.unackedBytes = 0;
    this.drained?.resolve();
    this.drained = null;
  }

  private capRecording(): void {
    this.audioCapped = true;
    console.warn(LINK_LOG.bufferFull(this.unackedBytes, this.unacked.length));
    const error = new Error(LINK_TEXTS.bufferFull);
    if (this.callbacks.onRecordingLimit) this.callbacks.onRecordingLimit(error);
    else this.callbacks.onWarning?.(error);
  }

  private pumpUnacked(): void {
    if (!this.recordingSessionId || this.reconnecting || !this.socketOpen()) return;
    // After the stop only a resumed transcription is asked for; frames would be refused.
    if (this.phase !== "starting" && this.phase !== "recording") return;
    for (const chunk of [...this.unacked]) {
      if (chunk.seq <= this.lastSentSeq) continue;
      const message = {
        type: "send_audio",
        session_id: this.recordingSessionId,
        sequence_number: chunk.seq,
        timestamp_ms: this.clock.now(),
        audio_data: bytesToBase64(chunk.wav),
      };
      // Counted before the send: an acknowledgement may follow before it returns.
      const first = chunk.seq > this.maxSentSeq;
      if (first) this.maxSentSeq = chunk.seq;
      if (!this.send(message)) {
        if (first) this.maxSentSeq = chunk.seq - 1;
        return;
      }
      this.lastSentSeq = chunk.seq;
      chunk.sentAt = this.clock.now();
      if (first) this.sentAudioChunks++;
    }
  }

  private dropAcknowledged(upTo: number): void {
    this.lastAckAt = this.clock.now();
    while (this.unacked.length > 0 && this.unacked[0]!.seq <= upTo) {
      this.unackedBytes -= this.unacked.shift()!.wav.byteLength;
    }
    if (this.unacked.length === 0) {
      this.drained?.resolve();
      this.drained = null;
    }
  }

  private startWatchdog(): void {
    this.stopWatchdog();
    this.ackWatchdog = this.clock.setInterval(
      () => this.checkAckStall(),
      LINK_TIMING.watchdogPeriodMs,
    );
  }

  private stopWatchdog(): void {
    if (this.ackWatchdog !== null) this.clock.clearInterval(this.ackWatchdog);
    this.ackWatchdog = null;
  }

  private checkAckStall(): void {
    if (this.phase === "idle" || this.phase === "transcribing") {
      this.stopWatchdog();
      return;
    }
    this.reconnectIfClosing();
    if (this.reconnecting || !this.socketOpen()) return;
    const oldest = this.unacked[0];
    const now = this.clock.now();
    if (!oldest || oldest.sentAt === null) return;
    if (now - oldest.sentAt < LINK_TIMING.stallMs || now - this.lastAckAt < LINK_TIMING.stallMs) {
      return;
    }
    console.warn(LINK_LOG.stall(Math.round((now - this.lastAckAt) / 1000), this.unacked.length));
    this.quietClose();
    this.connectOptions.onClosed?.();
    this.reconnectDuringRecording().catch(() => undefined);
  }

  // ---- the stop road and the transcription -------------------------------------------------

  private async drain(sessionId: string, generation: number): Promise<void> {
    const deadline = this.clock.now() + LINK_TIMING.drainLimitMs;
    while (this.unacked.length > 0) {
      if (this.reconnecting) {
        await this.reconnecting;
      } else {
        const left = deadline - this.clock.now();
        if (left <= 0) {
          console.warn(LINK_LOG.undrained(this.unacked.length));
          this.undrainedSessionId = sessionId;
          return;
        }
        this.drained ??= wait<void>();
        const slice = this.sleep(Math.min(LINK_TIMING.drainSliceMs, left));
        await Promise.race([this.drained.promise, slice]);
      }
      this.checkGeneration(generation);
    }
  }

  /** Resolves at `recording_stopped` or after 4 s; a timeout is no failure. */
  private async waitRecordingStopped(): Promise<void> {
    const stopped = wait<void>();
    this.recordingStopped = stopped;
    const timer = this.clock.setTimeout(() => stopped.resolve(), LINK_TIMING.stopAckMs);
    try {
      await stopped.promise;
    } finally {
      this.clock.clearTimeout(timer);
      if (this.recordingStopped === stopped) this.recordingStopped = null;
    }
  }

  private async requestTranscription(sessionId: string, kind: RecordKind): Promise<string> {
    this.phase = "transcribing";
    this.stopWatchdog();
    this.lastDictationRecordId = null;
    this.lastIncomplete = null;
    const pending: PendingTranscription = { wait: wait<string>(), sessionId, incomplete: null };
    this.transcription = pending;
    this.clearTranscriptionTimers();
    this.transcriptionMaxTimer = this.clock.setTimeout(
      () => pending.wait.reject(new Error(LINK_TEXTS.transcriptionTotal)),
      LINK_TIMING.transcriptionTotalMs,
    );
    this.armIdleTimer();
    this.send({
      type: "start_transcription",
      recording_session_id: sessionId,
      model: TRANSCRIPTION_MODEL,
      mode: kind,
    });
    try {
      const transcript = await pending.wait.promise;
      this.lastIncomplete =
        pending.incomplete ?? (this.undrainedSessionId === sessionId ? "undrained" : null);
      return transcript;
    } finally {
      if (this.transcription === pending) {
        this.clearTranscriptionTimers();
        this.transcription = null;
        this.toIdle();
      }
    }
  }

  private armIdleTimer(): void {
    const pending = this.transcription;
    if (!pending) return;
    if (this.transcriptionIdleTimer !== null) this.clock.clearTimeout(this.transcriptionIdleTimer);
    this.transcriptionIdleTimer = this.clock.setTimeout(
      () => pending.wait.reject(new Error(LINK_TEXTS.transcriptionIdle)),
      LINK_TIMING.transcriptionIdleMs,
    );
  }

  private clearTranscriptionTimers(): void {
    if (this.transcriptionIdleTimer !== null) this.clock.clearTimeout(this.transcriptionIdleTimer);
    if (this.transcriptionMaxTimer !== null) this.clock.clearTimeout(this.transcriptionMaxTimer);
    this.transcriptionIdleTimer = this.transcriptionMaxTimer = null;
  }

  private startNotConfirmed(started: Wait<void>): void {
    this.recordingStarted = null;
    this.startOutstanding = false;
    this.socketUntrusted = true;
    this.recordingSessionId = null;
    this.stopWatchdog();
    this.clearQueue();
    this.toIdle();
    started.reject(new Error(LINK_TEXTS.startNotConfirmed));
  }

  // ---- messages ----------------------------------------------------------------------------

  private send(message: Fields): boolean {
    const socket = this.ws;
    if (!socket || socket.readyState !== SOCKET_OPEN) return false;
    try {
      socket.send(JSON.stringify(message));
      return true;
    } catch {
      return false;
    }
  }

  private receive(data: unknown): void {
    let message: unknown;
    try {
      if (typeof data !== "string") throw new TypeError();
      message = JSON.parse(data);
    } catch {
      console.warn(LINK_LOG.unreadable);
      return;
    }
    if (!isRecord(message) || typeof message.type !== "string") return;
    const fields = isRecord(message.data) ? message.data : message;
    const peer = this.connectOptions;
    switch (message.type) {
      case "connection_established":
        peer.onReady?.();
        return;
      case "recording_started":
        return this.onRecordingStarted(fields);
      case "recording_resumed": {
        const n = fields.last_sequence_number;
        const upTo = typeof n === "number" && Number.isFinite(n) ? n : 0;
        this.resumeAck?.resolve(Math.max(0, Math.min(Math.floor(upTo), this.maxSentSeq)));
        return;
      }
      case "audio_received":
        return this.onAudioReceived(fields);
      case "recording_stopped":
        this.recordingStopped?.resolve();
        return;
      case "transcription_started":
        this.armIdleTimer();
        return;
      case "transcription_progress": {
        this.armIdleTimer();
        const partial = nonEmpty(fields.partial_text) ?? nonEmpty(fields.raw_partial_text);
        if (partial) this.callbacks.onPartial?.(partial);
        return;
      }
      case "transcription_completed":
      case "transcription_aborted":
      case "transcription_failed":
        return this.onTranscriptionOutcome(message.type, fields);
      case "error":
        return this.onServerError(fields);
      case "peer_state": {
        const roles = Array.isArray(message.roles) ? message.roles.filter(isText) : [];
        const event: PeerPresenceEvent = { type: "peer_state", roles };
        if (Array.isArray(message.devices)) event.devices = message.devices.filter(isText);
        peer.onPeerPresence?.(event);
        return;
      }
      case "peer_connected":
      case "peer_disconnected": {
        const event: PeerPresenceEvent = { type: message.type, role: text(message.role) ?? "" };
        const device = text(message.device);
        if (device !== undefined) event.device = device;
        peer.onPeerPresence?.(event);
        return;
      }
      case "peer_event":
        peer.onPeerEvent?.({
          fromRole: text(message.from_role) ?? "",
          payload: isRecord(message.payload) ? message.payload : {},
        });
        return;
      case "session_superseded": {
        const event: SessionSupersededEvent = {
          role: text(message.role) ?? "",
          reason: nonEmpty(message.reason) ?? LINK_TEXTS.superseded,
        };
        const instance = text(message.device_instance);
        if (instance !== undefined) event.deviceInstance = instance;
        peer.onSessionSuperseded?.(event);
        this.report(new Error(event.reason));
        return;
      }
    }
  }

  private onRecordingStarted(fields: Fields): void {
    const sessionId = nonEmpty(fields.session_id);
    if (!sessionId || sessionId === this.recordingSessionId) return;
    if (!this.startOutstanding) {
      // Nobody asked for it (a start already given up on, or another session during a resume):
      // stopped at once so that the service keeps no orphan recording.
      this.send({ type: "stop_recording", data: { session_id: sessionId } });
      return;
    }
    this.startOutstanding = false;
    this.recordingSessionId = sessionId;
    if (this.phase === "starting") this.phase = "recording";
    this.recordingStarted?.resolve();
    this.resumeAck?.resolve(0);
    this.pumpUnacked();
  }

  private onAudioReceived(fields: Fields): void {
    const n = fields.sequence_number;
    if (typeof n !== "number" || !Number.isFinite(n)) return;
    // An acknowledgement of another recording, or of frames never sent, would drop audio
    // that the service does not hold.
    const session = text(fields.session_id);
    if (session !== undefined && session !== this.recordingSessionId) return;
    if (n < 0 || n > this.maxSentSeq) return;
    this.dropAcknowledged(Math.floor(n));
  }

  private onTranscriptionOutcome(type: string, fields: Fields): void {
    const pending = this.transcription;
    if (!pending) return;
    const session = text(fields.session_id) ?? text(fields.recording_session_id);
    if (session !== undefined && session !== pending.sessionId) return;
    if (type === "transcription_completed") {
      this.lastDictationRecordId = nonEmpty(fields.dictation_record_id) ?? null;
      const transcript = text(fields.processed_text) ?? text(fields.full_text) ?? "";
      pending.wait.resolve(transcript);
      return;
    }
    if (type === "transcription_aborted") {
      pending.incomplete = "aborted";
      pending.wait.resolve(text(fields.partial_text) ?? "");
      return;
    }
    const recordId = nonEmpty(fields.dictation_record_id);
    if (recordId) this.lastDictationRecordId = recordId;
    const partial = nonEmpty(fields.partial_text);
    if (partial) {
      pending.incomplete = "failed";
      pending.wait.resolve(partial);
    } else {
      pending.wait.reject(
        new Error(nonEmpty(fields.error_message) ?? LINK_TEXTS.transcriptionFailed),
      );
    }
  }

  private onServerError(fields: Fields): void {
    const code = text(fields.code) ?? "";
    if (this.resumeAck && RESUME_REFUSAL_CODES.includes(code)) {
      console.warn(LINK_LOG.resumeRefused(code));
      this.resumeAck.reject(new ResumeRefusedError());
      return;
    }
    this.report(new Error(nonEmpty(fields.message) ?? LINK_TEXTS.serviceError));
  }

  // ---- helpers -----------------------------------------------------------------------------

  private sleep(ms: number): Promise<void> {
    return new Promise((done) => this.clock.setTimeout(done, ms));
  }

  private checkGeneration(generation: number): void {
    if (generation !== this.generation) throw new LinkClosedError();
  }
}

function isText(value: unknown): value is string {
  return typeof value === "string";
}

function closeSocket(socket: LinkSocket, code?: number): void {
  try {
    socket.close(code);
  } catch {
    // already closed
  }
}
