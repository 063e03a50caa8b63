import { bridge, isShellPresent } from "./bridge";

export { isShellPresent };

export type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

/** Calls a command of the native side; rejects with its error text. */
export function invoke<T>(command: string, args: InvokeArgs = {}): Promise<T> {
  try {
    return bridge().invoke(command, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

const CHANNEL_PREFIX = "__CHANNEL__:";
let channelCounter = 0;

function channelEvent(id: string): string {
  return `orvane://channel/${id}`;
}

/**
 * A callback that the native side calls many times (shortcut presses, download progress).
 * Passed as a command argument, it travels as "__CHANNEL__:<id>".
 */
export class Channel<T = unknown> {
  readonly id: string;
  #listenerId: number | null;
  #onmessage: (message: T) => void;

  constructor(onmessage?: (message: T) => void) {
    channelCounter += 1;
    this.id = `${channelCounter}-${Math.random().toString(36).slice(2, 10)}`;
    this.#onmessage = onmessage ?? (() => {});
    this.#listenerId = bridge().listen(channelEvent(this.id), (event) =>
      this.#onmessage(event.payload as T),
    );
  }

  set onmessage(handler: (message: T) => void) {
    this.#onmessage = handler;
  }

  get onmessage(): (message: T) => void {
    return this.#onmessage;
  }

  /** Stops receiving; later messages are dropped. */
  close(): void {
    if (this.#listenerId !== null) bridge().unlisten(this.#listenerId);
    this.#listenerId = null;
  }

  toJSON(): string {
    return `${CHANNEL_PREFIX}${this.id}`;
  }
}

/** A native object held by resource id (a loaded store). */
export class Resource {
  readonly #rid: number;

  constructor(rid: number) {
    this.#rid = rid;
  }

  get rid(): number {
    return this.#rid;
  }

  close(): Promise<void> {
    return invoke("plugin:resources|close", { rid: this.#rid });
  }
}
