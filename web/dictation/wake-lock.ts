import { useEffect } from "react";

interface WakeLockSentinelLike {
  release(): Promise<void>;
}
interface WakeLockLike {
  request(type: "screen"): Promise<WakeLockSentinelLike>;
}

/** Keeps the screen on while active, where the platform offers it. */
export function useScreenWakeLock(active: boolean): void {
  useEffect(() => {
    const wakeLock = (navigator as Navigator & { wakeLock?: WakeLockLike }).wakeLock;
    if (!active || !wakeLock) return;
    let held: WakeLockSentinelLike | null = null;
    let ended = false;
    const acquire = () => {
      void wakeLock.request("screen").then(
        (sentinel) => {
          // A lock granted after the end is given back at once.
          if (ended) void sentinel.release().catch(() => undefined);
          else held = sentinel;
        },
        () => undefined,
      );
    };
    const onVisible = () => {
      if (document.visibilityState === "visible") acquire();
    };
    acquire();
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      ended = true;
      document.removeEventListener("visibilitychange", onVisible);
      void held?.release().catch(() => undefined);
      held = null;
    };
  }, [active]);
}
