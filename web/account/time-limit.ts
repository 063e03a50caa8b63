/**
 * An abort signal that fires after `ms`. Built on setTimeout (not AbortSignal.timeout) so that
 * tests drive it with fake timers; `clear` stops the timer once the work is done.
 */
export function timeLimit(ms: number): { signal: AbortSignal; clear(): void } {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ms);
  return { signal: controller.signal, clear: () => clearTimeout(timer) };
}

/** Runs `work` under a time limit that covers the whole call, reading of the answer included. */
export async function withTimeLimit<T>(ms: number, work: (signal: AbortSignal) => Promise<T>) {
  const limit = timeLimit(ms);
  try {
    return await work(limit.signal);
  } finally {
    limit.clear();
  }
}
