import { Channel, invoke } from "../core";

export type ShortcutState = "Pressed" | "Released";

export interface ShortcutEvent {
  shortcut: string;
  state: ShortcutState;
}

export type ShortcutHandler = (event: ShortcutEvent) => void;

/**
 * Registers system-wide combinations ("Control+Shift+Space"); the handler hears one
 * "Pressed" and one "Released" per press. Rejects when a combination does not parse or
 * another program holds it; then none of them is registered.
 */
export async function register(
  shortcuts: string | string[],
  handler: ShortcutHandler,
): Promise<void> {
  const channel = new Channel<ShortcutEvent>(handler);
  try {
    await invoke("plugin:global-shortcut|register", {
      shortcuts: Array.isArray(shortcuts) ? shortcuts : [shortcuts],
      handler: channel,
    });
  } catch (error) {
    channel.close();
    throw error;
  }
}

export function unregister(shortcuts: string | string[]): Promise<void> {
  return invoke("plugin:global-shortcut|unregister", {
    shortcuts: Array.isArray(shortcuts) ? shortcuts : [shortcuts],
  });
}

export function unregisterAll(): Promise<void> {
  return invoke("plugin:global-shortcut|unregister_all", {});
}

export function isRegistered(shortcut: string): Promise<boolean> {
  return invoke("plugin:global-shortcut|is_registered", { shortcut });
}
