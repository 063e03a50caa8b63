// Figures of the data-synchronisation link, taken only by bench/data-sync.sh (ORVANE_BENCH_OUT):
// the real program under the driver, signed in against the local service in test mode. The
// service closing the account's data socket (1012) to the link open again; and a burst of 1,000
// `activity.updated` frames for the open document: the page's time in the socket's handler,
// the burst's first frame to the frame painted after the last, and none lost.
import { appendFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { useSignedInProgram } from "./data-sync-support";

const out = process.env.ORVANE_BENCH_OUT;
const report = (line: string) => appendFileSync(out!, line + "\n");
const CLOSES = Number(process.env.ORVANE_DATA_SYNC_BENCH_CLOSES ?? 10);
const BURSTS = Number(process.env.ORVANE_DATA_SYNC_BENCH_BURSTS ?? 3);
const ACTIVITIES = 100;
const UPDATES = 10;

function percentiles(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  const f = (v: number) => `${v.toFixed(2).padStart(8)} ms`;
  return `p50 ${f(at(0.5))}  p99 ${f(at(0.99))}  max ${f(sorted[sorted.length - 1]!)}`;
}

// Times every message handler the page gives a WebSocket from now on.
const TAP_SOCKETS = `
  const tap = (window.__dataTap = { times: [], first: null, last: null });
  const own = Object.getOwnPropertyDescriptor(WebSocket.prototype, "onmessage");
  Object.defineProperty(WebSocket.prototype, "onmessage", {
    configurable: true,
    get() { return own.get.call(this); },
    set(handler) {
      own.set.call(this, handler && function (event) {
        const start = performance.now();
        try { return handler.call(this, event); }
        finally {
          const end = performance.now();
          tap.times.push(end - start);
          if (tap.first === null) tap.first = start;
          tap.last = end;
        }
      });
    },
  });`;

describe.skipIf(!out)("data-synchronisation figures", () => {
  const program = useSignedInProgram();
  const service = () => program.service;
  const page = () => program.page;
  const counts = () => program.counts();
  const user = () => program.user;

  /** Closes the account's socket with 1012; ms from the order to the link open again. */
  async function closeAndReopen(): Promise<number> {
    const { opened } = await counts();
    const started = performance.now();
    await service().control("POST", "/data-sockets/close", { user_id: user().user_id, code: 1012 });
    for (;;) {
      const now = await counts();
      if (now.open === 1 && now.opened > opened) return performance.now() - started;
      if (performance.now() - started > 10_000) throw new Error("the link did not come back");
      await new Promise((r) => setTimeout(r, 5));
    }
  }

  it("service-side close to link open again", async () => {
    const times: number[] = [];
    for (let i = 0; i < CLOSES; i++) {
      times.push(await closeAndReopen());
      await new Promise((r) => setTimeout(r, 300));
    }
    report(
      `service close (1012) to link open again  ${percentiles(times)}  over ${CLOSES} closes (floor: the first wait, 1 s ± 20 %)`,
    );
  });

  it("1,000 activity.updated frames for the open document", async () => {
    await page().execute(
      `history.pushState(null, "", "/"); dispatchEvent(new PopStateEvent("popstate"));`,
    );
    const button = await waitFor("the header's button", () =>
      page()
        .findElement("header button")
        .catch(() => undefined),
    );
    await page().click(button);
    const documentId = await waitFor("the new document's page", async () => {
      const match = /\/documents\/([^/]+)$/.exec(await page().url());
      return match && match[1] !== "new" ? match[1] : undefined;
    });
    await page().execute(TAP_SOCKETS);
    await closeAndReopen(); // the new socket's handler is timed

    for (let burst = 0; burst < BURSTS; burst++) {
      const frames: unknown[] = [];
      for (let a = 0; a < ACTIVITIES; a++) {
        for (let u = 1; u <= UPDATES; u++) {
          const last = u === UPDATES;
          frames.push({
            type: "activity.updated",
            activity: {
              id: `bench-${burst}-${a}`,
              mode: "dictation",
              surface: "in-app",
              workstationId: "ws-web-mobile",
              workstationKind: "web-mobile",
              documentId,
              startedAt: new Date(Date.UTC(2026, 0, 1, 0, burst, a)).toISOString(),
              seedText: "",
              liveText: `partiel ${u} de la dictée ${a}`,
              committedText: last ? `bench-final-${burst}-${a}` : "",
              status: last ? "stopped" : "recording",
            },
          });
        }
      }
      await page().execute(
        `Object.assign(window.__dataTap, { times: [], first: null, last: null });`,
      );
      const sent = await service().control("POST", "/data-sockets/push", {
        user_id: user().user_id,
        frames,
      });
      expect(sent).toEqual({ sent: ACTIVITIES * UPDATES });
      const finals = Array.from({ length: ACTIVITIES }, (_, a) => `bench-final-${burst}-${a}`);
      const figures = await page().executeAsync<{
        times: number[];
        handlers: number;
        painted: number;
        shown: number;
      }>(
        `const [count, finals, done] = arguments;
         const tap = window.__dataTap;
         // The page gathers a burst's changes for a moment before it renders them, so the
         // finals are looked for frame after frame, for up to 5 s after the last one handled.
         const look = () => {
           const text = document.body.textContent;
           const shown = finals.filter((f) => text.includes(f)).length;
           if (shown < finals.length && performance.now() - tap.last < 5000)
             return requestAnimationFrame(() => setTimeout(look, 0));
           done({
             times: tap.times,
             handlers: tap.last - tap.first,
             painted: performance.now() - tap.first,
             shown,
           });
         };
         const check = () => {
           if (tap.times.length < count) return setTimeout(check, 5);
           requestAnimationFrame(() => setTimeout(look, 0));
         };
         check();`,
        [ACTIVITIES * UPDATES, finals],
      );
      // Other frames may come among them (the echo of the page's own posts).
      expect(figures.times.length).toBeGreaterThanOrEqual(ACTIVITIES * UPDATES);
      expect(figures.shown).toBe(ACTIVITIES);
      const busy = figures.times.reduce((sum, t) => sum + t, 0);
      report(
        `burst ${burst + 1}: 1000 activity.updated frames (${ACTIVITIES} activities × ${UPDATES}), ${
          burst * ACTIVITIES
        } already listed; handler time ${busy.toFixed(1)} ms in all, per frame ${percentiles(
          figures.times,
        )}; first frame to the last handled ${figures.handlers.toFixed(
          1,
        )} ms, to painted ${figures.painted.toFixed(1)} ms; lost ${ACTIVITIES - figures.shown}`,
      );
    }
  });
});
