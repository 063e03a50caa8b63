import type { Bridge, BridgeEvent } from "./bridge";

export interface FakeCall {
  name: string;
  args: unknown;
}

type Handler = (args: Record<string, unknown>, call: FakeCall) => unknown;

/**
 * A bridge for tests: records every call, answers with the handlers the test sets, and
 * delivers events to the page's listeners. Arguments go through JSON as on the real bridge.
 * The event module is built in: listen/unlisten answer, emit delivers to this page.
 */
export class FakeBridge implements Bridge {
  readonly calls: FakeCall[] = [];
  #handlers = new Map<string, Handler>();
  #listeners = new Map<number, { event: string; handler: (event: BridgeEvent) => void }>();
  #nextListener = 1;
  #nextEventId = 1;

  constructor() {
    this.on("plugin:event|listen", () => this.#nextEventId++);
    this.on("plugin:event|unlisten", () => null);
    this.on("plugin:event|emit", (args) => {
      this.deliver(String(args.event), args.payload);
      return null;
    });
  }

  /** Answers `name` with what `handler` returns; a throw rejects the call with it. */
  on(name: string, handler: Handler): this {
    this.#handlers.set(name, handler);
    return this;
  }

  invoke(name: string, args?: unknown): Promise<unknown> {
    const sent =
      args instanceof ArrayBuffer || ArrayBuffer.isView(args)
        ? args
        : JSON.parse(JSON.stringify(args ?? {}));
    const call = { name, args: sent };
    this.calls.push(call);
    const handler = this.#handlers.get(name);
    if (!handler) return Promise.reject(`Command ${name} not found`);
    try {
      return Promise.resolve(handler(sent as Record<string, unknown>, call));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  listen(event: string, handler: (event: BridgeEvent) => void): number {
    const id = this.#nextListener++;
    this.#listeners.set(id, { event, handler });
    return id;
  }

  unlisten(id: number): void {
    this.#listeners.delete(id);
  }

  /** Delivers an event as the native side would, to the listeners of its name. */
  deliver(event: string, payload: unknown): void {
    for (const [id, listener] of Array.from(this.#listeners)) {
      if (listener.event === event)
        listener.handler({ event, id, payload: JSON.parse(JSON.stringify(payload ?? null)) });
    }
  }

  /** Sends a message on a channel that the page passed as `args[key]` of a call. */
  send(channel: unknown, message: unknown): void {
    const id = String(channel).replace(/^__CHANNEL__:/, "");
    this.deliver(`orvane://channel/${id}`, message);
  }

  listenerCount(event?: string): number {
    return Array.from(this.#listeners.values()).filter(
      (l) => event === undefined || l.event === event,
    ).length;
  }

  callsTo(name: string): FakeCall[] {
    return this.calls.filter((c) => c.name === name);
  }
}

/** Puts a fake bridge on the page, as the desktop shell would; remove() takes it away. */
export function installFakeBridge(): FakeBridge & { remove(): void } {
  const fake = new FakeBridge();
  window.__ORVANE__ = fake;
  return Object.assign(fake, {
    remove() {
      delete window.__ORVANE__;
    },
  });
}
