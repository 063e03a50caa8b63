import { invoke } from "../core";

/** Start at login, as the system has it. */
export function isEnabled(): Promise<boolean> {
  return invoke("plugin:autostart|is_enabled");
}

export function enable(): Promise<void> {
  return invoke("plugin:autostart|enable");
}

export function disable(): Promise<void> {
  return invoke("plugin:autostart|disable");
}
