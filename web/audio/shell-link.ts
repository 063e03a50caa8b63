// The capture's way to the native side: the shell's client library, loaded on first use so
// that the web edition never fetches it.
import { isDesktopShell } from "../shell";

export type Unlisten = () => void;

export interface ShellLink {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
}

let loading: Promise<ShellLink> | null = null;

export function shellLink(): Promise<ShellLink> {
  if (!isDesktopShell()) return Promise.reject(new Error("SHELL_UNAVAILABLE"));
  // Only the two modules it needs, each its own chunk: the library's index would bring the
  // whole library, test bridge included, into the desktop bundle.
  loading ??= Promise.all([import("../shell-client/core"), import("../shell-client/event")]).then(
    ([core, events]) => ({
      invoke: (command, args) => core.invoke(command, args ?? {}),
      listen: (event, handler) => events.listen(event, (e) => handler(e.payload as never)),
    }),
  );
  return loading;
}
