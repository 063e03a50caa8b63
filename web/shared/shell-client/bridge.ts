// The one transport of the client library: the bridge object that the desktop shell injects
// into every page at document start. Tests put a fake in its place (fake-bridge.ts).

export interface BridgeEvent {
  event: string;
  id: number;
  payload: unknown;
}

export interface Bridge {
  /** Resolves with the command's JSON value, rejects with its error (normally a text). */
  invoke(name: string, args?: unknown): Promise<unknown>;
  /** Registers a page-local listener of events of this name; answers its id. */
  listen(event: string, handler: (event: BridgeEvent) => void): number;
  unlisten(id: number): void;
}

declare global {
  interface Window {
    __ORVANE__?: Bridge;
  }
}

/** Whether the page runs inside the desktop shell. */
export function isShellPresent(): boolean {
  return typeof window !== "undefined" && window.__ORVANE__ !== undefined;
}

export function bridge(): Bridge {
  const found = typeof window !== "undefined" ? window.__ORVANE__ : undefined;
  if (!found) throw new Error("SHELL_UNAVAILABLE");
  return found;
}
