import { apiFetch } from "../../account";
import type { RemoteCommand } from "./types";

export const REMOTE_CONTROL_PATH = "/api/v1/voice-recognition/remote-control";

const KINDS = new Set(["start", "stop", "partial"]);
const MODES = new Set(["dictation", "assistant", "consultation"]);

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const nonBlank = (value: unknown): value is string =>
  typeof value === "string" && value.trim() !== "";
const absent = (value: unknown) => value === undefined || value === null;

/**
 * A drained entry as a command, or null when it breaks a rule of the format: whatever the
 * service hands over was written by another device and is checked before it drives anything.
 */
export function parseRemoteCommand(value: unknown): RemoteCommand | null {
  if (!isRecord(value)) return null;
  const { id, machineId, kind, mode, audioSource, text, level, recordId, sentAt } = value;
  if (!nonBlank(id) || !nonBlank(machineId)) return null;
  if (typeof kind !== "string" || !KINDS.has(kind)) return null;
  if (typeof mode !== "string" || !MODES.has(mode)) return null;
  if (audioSource !== "phone") return null;
  if (typeof sentAt !== "number" || !Number.isFinite(sentAt)) return null;
  if (!absent(text) && typeof text !== "string") return null;
  const command: RemoteCommand = {
    id,
    machineId,
    kind: kind as RemoteCommand["kind"],
    mode: mode as RemoteCommand["mode"],
    audioSource,
    sentAt,
  };
  if (typeof text === "string") command.text = text;
  if (typeof level === "number" && Number.isFinite(level)) command.level = level;
  if (typeof recordId === "string" && recordId.trim() !== "") command.recordId = recordId.trim();
  return command;
}

/** The service calls the mailbox makes; tests hand in their own. */
export type MailboxFetch = (
  path: string,
  options?: { method?: string; body?: unknown },
) => Promise<unknown>;

/** The phone publishes into it; the computer drains its own machine's commands. */
export class RemoteControlMailbox {
  constructor(private readonly fetcher: MailboxFetch = apiFetch) {}

  async publish(command: RemoteCommand): Promise<void> {
    await this.fetcher(REMOTE_CONTROL_PATH, { method: "POST", body: command });
  }

  /** The valid commands waiting for the machine, in publication order; invalid ones are dropped. */
  async drain(machineId: string): Promise<RemoteCommand[]> {
    const answer = await this.fetcher(`${REMOTE_CONTROL_PATH}/${encodeURIComponent(machineId)}`);
    const entries = isRecord(answer) && Array.isArray(answer.commands) ? answer.commands : [];
    return entries.map(parseRemoteCommand).filter((c): c is RemoteCommand => c !== null);
  }
}

let pageMailbox: RemoteControlMailbox | null = null;

/** The page's single mailbox. */
export function getRemoteControlMailbox(): RemoteControlMailbox {
  pageMailbox ??= new RemoteControlMailbox();
  return pageMailbox;
}
