import { Channel, invoke } from "../core";

export type ShortcutState = "Pressed" | "Released";

export interface ShortcutEvent {
  shortcut: string;
  state: ShortcutState;
  /** The key event's time in milliseconds on the system's own clock, when it has one. */
  time?: number;
}

export type ShortcutHandler = (event: ShortcutEvent) => void;

/**
 * Registers system-wide combinations ("Control+Shift+Space"); the handler hears one
 * "Pressed" and one "Released" per press. Rejects when a combination does not parse or
 * another program holds it; then none of them is registered.
 */
/** The channel of each registered combination, so that its last unregistration closes it. */
const channels = new Map<string, Channel<ShortcutEvent>>();

function listOf(shortcuts: string | string[]): string[] {
  return Array.isArray(shortcuts) ? shortcuts : [shortcuts];
}

// The native side compares combinations without case or spaces; so does this table.
function keyOf(shortcut: string): string {
  return shortcut.replace(/\s+/g, "").toLowerCase();
}

function forget(keys: string[]): void {
  const dropped = new Set<Channel<ShortcutEvent>>();
  for (const key of keys) {
    const channel = channels.get(key);
    if (!channel) continue;
    channels.delete(key);
    dropped.add(channel);
  }
  const inUse = new Set(channels.values());
  for (const channel of dropped) if (!inUse.has(channel)) channel.close();
}

export async function register(
  shortcuts: string | string[],
  handler: ShortcutHandler,
): Promise<void> {
  const list = listOf(shortcuts);
  const channel = new Channel<ShortcutEvent>(handler);
  try {
    await invoke("plugin:global-shortcut|register", { shortcuts: list, handler: channel });
  } catch (error) {
    channel.close();
    throw error;
  }
  for (const shortcut of list) channels.set(keyOf(shortcut), channel);
}

/**
 * Gives the combinations back. Their channel closes once the native side has answered, so the
 * "Released" it sends for a combination still held is heard first.
 */
export async function unregister(shortcuts: string | string[]): Promise<void> {
  const list = listOf(shortcuts);
  await invoke("plugin:global-shortcut|unregister", { shortcuts: list });
  forget(list.map(keyOf));
}

export async function unregisterAll(): Promise<void> {
  await invoke("plugin:global-shortcut|unregister_all", {});
  forget([...channels.keys()]);
}

export function isRegistered(shortcut: string): Promise<boolean> {
  return invoke("plugin:global-shortcut|is_registered", { shortcut });
}
