import { invoke } from "../core";

/** Ends the application and starts it again. */
export function relaunch(): Promise<void> {
  return invoke("plugin:process|restart");
}

export function exit(code = 0): Promise<void> {
  return invoke("plugin:process|exit", { code });
}
