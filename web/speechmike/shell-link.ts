// The native side, through the shell's client library, loaded on first use so that the web
// edition never fetches it.
import { isDesktopShell } from "../shared/platform";

export type Unlisten = () => void;

export interface ShellLink {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

let loading: Promise<ShellLink> | null = null;

export function shellLink(): Promise<ShellLink> {
  if (!isDesktopShell()) return Promise.reject(new Error("SHELL_UNAVAILABLE"));
  loading ??= import("../shared/shell-client").then((client) => ({
    invoke: (command, args) => client.invoke(command, args ?? {}),
    listen: (event, handler) => client.listen(event, (e) => handler(e.payload)),
  }));
  return loading;
}
