import { useEffect, useState } from "react";

export const CLOCK_REFRESH_MS = 250;

const two = (value: number) => String(value).padStart(2, "0");

/** mm:ss of whole seconds, never negative; minutes go on past 59. */
export function formatClock(seconds: number): string {
  const whole = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  return `${two(Math.floor(whole / 60))}:${two(whole % 60)}`;
}

/** Whole seconds since `start` (milliseconds), 0 without a start, never negative. */
export function elapsedSeconds(start: number | null | undefined, now: number = Date.now()): number {
  if (start == null || !Number.isFinite(start)) return 0;
  return Math.max(0, Math.floor((now - start) / 1000));
}

/** Whole seconds since `start`, refreshed every `everyMs` while a start is set. */
export function useElapsedSeconds(start: number | null, everyMs = CLOCK_REFRESH_MS): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (start == null) return;
    const timer = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(timer);
  }, [start, everyMs]);
  return elapsedSeconds(start, Math.max(now, start ?? now));
}

/** The listening clock's text, refreshed every 250 ms while a start is set. */
export function useListeningClock(start: number | null): string {
  return formatClock(useElapsedSeconds(start));
}
