import { invoke } from "../core";

/** Opens an http, https, mailto or tel address with the desktop's default handler. */
export function open(path: string): Promise<void> {
  return invoke("plugin:shell|open", { path });
}
