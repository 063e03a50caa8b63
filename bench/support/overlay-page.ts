// Loaded into the desktop application's main page by tests/e2e/desktop/overlay-figures.test.ts:
// the overlay's own controller on the real window interface, so that a synchronisation runs
// the same steps as a dictation's (events, window calls, the pin).
import { OverlayController } from "../../web/windows/overlay-controller";
import type { OverlayState, OverlayStatus } from "../../web/windows/overlay-types";

// Each level is taken as 40 ms after the one before: none is dropped by the rate limit, so the
// overlay receives exactly what the caller sends.
let clock = 0;
const controller = new OverlayController(undefined, () => (clock += 40));

const state = (status: OverlayStatus): OverlayState => ({
  status,
  mode: "dictation",
  position: "bottom-center",
  alwaysVisible: false,
  adaptToDock: true,
});

(globalThis as Record<string, unknown>).__orvaneOverlayBench = {
  /** Starts a synchronisation; answers its start on the epoch clock (ms). */
  sync(status: OverlayStatus): number {
    const start = performance.timeOrigin + performance.now();
    void controller.syncOverlay(state(status));
    return start;
  },
  /** Sends `perSecond` levels a second for `seconds`; resolves with the number sent. */
  levels(perSecond: number, seconds: number): Promise<number> {
    return new Promise((resolve) => {
      let sent = 0;
      const total = Math.round(perSecond * seconds);
      const started = performance.now();
      const tick = () => {
        controller.emitOverlayLevel(0.5 + 0.5 * Math.sin(sent / 3));
        sent += 1;
        if (sent >= total) return resolve(sent);
        // Paced on the start, so the rate holds whatever each tick costs.
        setTimeout(tick, Math.max(0, started + (sent * 1000) / perSecond - performance.now()));
      };
      tick();
    });
  },
};
