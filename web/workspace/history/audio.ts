import { AUDIO_RETENTION_MS, type HistoryEntry } from "./records";

type AudioFields = Pick<HistoryEntry, "audioUrl" | "audioExpiresAt" | "createdAt">;

/** When the entry's audio goes: the service's word, else 24 h after the record was made. */
export function audioExpiryOf(entry: AudioFields): string | null {
  if (entry.audioExpiresAt) return entry.audioExpiresAt;
  if (!entry.audioUrl) return null;
  const created = Date.parse(entry.createdAt);
  return Number.isNaN(created) ? null : new Date(created + AUDIO_RETENTION_MS).toISOString();
}

/** An unreadable expiry counts as passed. */
export function isAudioAvailable(entry: AudioFields, now: number = Date.now()): boolean {
  if (!entry.audioUrl) return false;
  const expiry = audioExpiryOf(entry);
  if (expiry === null) return true;
  const at = Date.parse(expiry);
  return !Number.isNaN(at) && at > now;
}

export const hasKeptAudio = isAudioAvailable;

export function audioExpiryLabel(entry: AudioFields, now: number = Date.now()): string {
  const expiry = audioExpiryOf(entry);
  const left = expiry === null ? Number.POSITIVE_INFINITY : Date.parse(expiry) - now;
  if (!isAudioAvailable(entry, now) || !(left > 0)) return "Audio supprimé";
  if (left === Number.POSITIVE_INFINITY) return "Audio disponible";
  const minutes = Math.floor(left / 60_000);
  if (minutes >= 60) return `Audio supprimé dans ${Math.floor(minutes / 60)} h`;
  return `Audio supprimé dans ${Math.max(1, minutes)} min`;
}

/** "m:ss" of whole seconds; negative counts as 0. */
export function formatPlayerTime(seconds: number): string {
  const whole = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

export function formatPlayerTimes(position: number, duration: number): string {
  return `${formatPlayerTime(position)} / ${formatPlayerTime(duration)}`;
}
