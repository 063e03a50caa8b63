import type { LocatedEdit } from "../ai/engine.js";

/**
 * What tests steer and read back when the service runs in test mode. None of this exists in a
 * normal run: the service then has no TestControls and no /__test/ routes.
 */

export interface Fault {
  status: number;
  /** Sent as JSON, or as plain text when a string; nothing when null. */
  body: unknown;
}

export interface TranscriptScript {
  /** Only for this recording session; else for the next transcription that has no script. */
  sessionId?: string;
  text?: string;
  rawText?: string;
  partials: string[];
  fail?: { errorMessage?: string; partialText?: string };
  abort?: { partialText?: string };
  delayMs: number;
}

/** A scripted answer of the assistant, for "ai.restructure" (text) or "ai.edits" (edits). */
export interface AiAnswer {
  operation: AiOperation;
  text?: string;
  edits?: LocatedEdit[];
  remaining: number;
}

export type AiOperation = "ai.restructure" | "ai.edits";
export const AI_OPERATIONS: readonly AiOperation[] = ["ai.restructure", "ai.edits"];

export interface CloseOrder {
  code: number;
  reason: string;
  /** Close when the next message of this type arrives, before handling it. */
  onMessage?: string;
  /** Let this many such messages through first. */
  after: number;
  sessionId?: string;
}

export interface RequestLogEntry {
  operation: string;
  method: string;
  path: string;
  /** Which credential the request carried, never the credential itself. */
  auth: "bearer" | "anonymous" | "none";
  status: number;
  at: number;
}

/** Closes the live sockets that match; returns how many it closed. */
export type SocketCloser = (code: number, reason: string, sessionId?: string) => number;

/** Partial texts a recording sends while its audio arrives. */
interface LivePartials {
  partials: string[];
  afterFrames: number;
  frames: number;
}

interface Rule {
  operation: string;
  remaining: number | null;
  fault?: Fault;
  delayMs?: number;
}

export class TestControls {
  private rules: Rule[] = [];
  private readonly waits = new Set<() => void>();
  private log: RequestLogEntry[] = [];
  private scripts: TranscriptScript[] = [];
  private aiAnswers: AiAnswer[] = [];
  private nextLive: LivePartials | null = null;
  private live = new Map<string, LivePartials>();
  private ackHold: { remaining: number | null } | null = null;
  private closeOrders: CloseOrder[] = [];
  private readonly closers = new Set<SocketCloser>();
  /** Payloads relayed in the accounts' rooms, by their `kind`. */
  private relayCounts = new Map<string, number>();
  /** The e-mail of the account the portal signs in; its own local account when null. */
  portalEmail: string | null = null;

  /** `times` null: every call until the next reset. */
  addFault(operation: string, times: number | null, fault: Fault): void {
    this.rules.push({ operation, remaining: times, fault });
  }

  addDelay(operation: string, times: number | null, delayMs: number): void {
    this.rules.push({ operation, remaining: times, delayMs });
  }

  private take(operation: string, kind: "fault" | "delayMs"): Rule | undefined {
    const rule = this.rules.find(
      (r) => r.operation === operation && r[kind] !== undefined && r.remaining !== 0,
    );
    if (rule && rule.remaining !== null) rule.remaining--;
    return rule;
  }

  /** Runs before an operation: waits out a delay, then answers a fault when one is due. */
  async before(operation: string): Promise<Fault | null> {
    const delay = this.take(operation, "delayMs");
    if (delay?.delayMs) await this.wait(delay.delayMs);
    return this.take(operation, "fault")?.fault ?? null;
  }

  /** A wait that a reset (or the service's stop) ends at once. */
  wait(ms: number): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.waits.delete(done);
        resolve();
      };
      const timer = setTimeout(done, ms);
      this.waits.add(done);
    });
  }

  record(entry: RequestLogEntry): void {
    this.log.push(entry);
  }

  requests(operation?: string): RequestLogEntry[] {
    return operation ? this.log.filter((e) => e.operation === operation) : [...this.log];
  }

  addScript(script: TranscriptScript): void {
    this.scripts.push(script);
  }

  /** For the next recording started: `partials` once `afterFrames` audio frames have come. */
  setLivePartials(partials: string[], afterFrames: number): void {
    this.nextLive = { partials: [...partials], afterFrames, frames: 0 };
  }

  startLivePartials(sessionId: string): void {
    if (!this.nextLive) return;
    this.live.set(sessionId, this.nextLive);
    this.nextLive = null;
  }

  /** The partial text a recording sends after one more audio frame, if any. */
  livePartial(sessionId: string): string | undefined {
    const live = this.live.get(sessionId);
    if (!live) return undefined;
    live.frames += 1;
    if (live.frames < live.afterFrames) return undefined;
    const partial = live.partials.shift();
    if (live.partials.length === 0) this.live.delete(sessionId);
    return partial;
  }

  takeScript(sessionId: string): TranscriptScript | undefined {
    let index = this.scripts.findIndex((s) => s.sessionId === sessionId);
    if (index < 0) index = this.scripts.findIndex((s) => s.sessionId === undefined);
    return index >= 0 ? this.scripts.splice(index, 1)[0] : undefined;
  }

  addAiAnswer(answer: AiAnswer): void {
    this.aiAnswers.push(answer);
  }

  /** The next scripted answer of the operation, counted as used. */
  takeAiAnswer(operation: AiOperation): AiAnswer | undefined {
    const answer = this.aiAnswers.find((a) => a.operation === operation && a.remaining > 0);
    if (answer && --answer.remaining === 0)
      this.aiAnswers.splice(this.aiAnswers.indexOf(answer), 1);
    return answer;
  }

  /** `count` null: hold every acknowledgement until released. */
  holdAcks(withhold: boolean, count: number | null): void {
    this.ackHold = withhold ? { remaining: count } : null;
  }

  /** Whether the next acknowledgement is to be withheld (and counts it). */
  withholdAck(): boolean {
    if (!this.ackHold) return false;
    if (this.ackHold.remaining !== null && --this.ackHold.remaining <= 0) this.ackHold = null;
    return true;
  }

  /** Closes matching sockets now, or arms the order for a coming message; returns sockets closed. */
  orderClose(order: CloseOrder): number {
    if (order.onMessage) {
      this.closeOrders.push(order);
      return 0;
    }
    let closed = 0;
    for (const close of this.closers) closed += close(order.code, order.reason, order.sessionId);
    return closed;
  }

  /** The armed close order this message triggers, if any. */
  closeOrderFor(messageType: string, sessionId: string | null): CloseOrder | undefined {
    const order = this.closeOrders.find(
      (o) => o.onMessage === messageType && (!o.sessionId || o.sessionId === sessionId),
    );
    if (!order) return undefined;
    if (order.after > 0) {
      order.after--;
      return undefined;
    }
    this.closeOrders.splice(this.closeOrders.indexOf(order), 1);
    return order;
  }

  registerSocketCloser(closer: SocketCloser): () => void {
    this.closers.add(closer);
    return () => this.closers.delete(closer);
  }

  countRelay(kind: string): void {
    this.relayCounts.set(kind, (this.relayCounts.get(kind) ?? 0) + 1);
  }

  relays(): Record<string, number> {
    return Object.fromEntries(this.relayCounts);
  }

  /** Forgets every rule, script, order and log entry, and ends pending delays. */
  reset(): void {
    this.rules = [];
    this.log = [];
    this.scripts = [];
    this.aiAnswers = [];
    this.nextLive = null;
    this.live.clear();
    this.ackHold = null;
    this.closeOrders = [];
    this.portalEmail = null;
    this.relayCounts = new Map();
    for (const done of [...this.waits]) done();
  }
}

/** Close codes a test may ask for; 1006 stands for a connection cut without a close frame. */
export function isAllowedCloseCode(code: number): boolean {
  if (code === 1006) return true;
  if (code >= 3000 && code <= 4999) return true;
  return [1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014].includes(code);
}
