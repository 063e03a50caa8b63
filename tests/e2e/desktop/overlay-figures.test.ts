// Figures of the overlay, taken only by bench/overlay.sh (ORVANE_BENCH_OUT, ORVANE_OVERLAY_PAGE:
// the script built from bench/support/overlay-page.ts): a synchronisation to "recording" until
// the X server maps the overlay (MapNotify, read by xev), and the CPU of the web process (where
// the overlay's page runs) and of the program while the overlay receives 25 levels a second.
import { spawn } from "node:child_process";
import { appendFileSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { commandName, cpuTimeMs, processTree } from "../../../scripts/harness/proc";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";

const out = process.env.ORVANE_BENCH_OUT;
const script = process.env.ORVANE_OVERLAY_PAGE;
const report = (line: string) => appendFileSync(out!, line + "\n");
const CYCLES = Number(process.env.ORVANE_OVERLAY_BENCH_CYCLES ?? 100);
// A quick run may take less than the minute of the figure.
const LEVEL_SECONDS = Number(process.env.ORVANE_OVERLAY_BENCH_SECONDS ?? 60);

const now = () => performance.timeOrigin + performance.now();
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Arrival times (epoch ms) of the window's MapNotify and UnmapNotify, as xev prints them. */
function watchMaps(id: string) {
  const seen = { MapNotify: [] as number[], UnmapNotify: [] as number[] };
  const xev = spawn("stdbuf", ["-oL", "xev", "-id", id, "-event", "structure"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  let partial = "";
  xev.stdout.setEncoding("utf8").on("data", (chunk: string) => {
    const at = now();
    const lines = (partial + chunk).split("\n");
    partial = lines.pop()!;
    for (const line of lines) {
      const kind = /^(MapNotify|UnmapNotify) event/.exec(line)?.[1] as keyof typeof seen;
      if (kind) seen[kind].push(at);
    }
  });
  return { seen, stop: () => xev.kill() };
}

async function next(list: number[], count: number, what: string): Promise<number> {
  const deadline = Date.now() + 10_000;
  while (list.length <= count) {
    if (Date.now() > deadline) throw new Error(`no ${what}`);
    await sleep(2);
  }
  return list[count];
}

const percentile = (values: number[], q: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

/** CPU of each process over `run`, in % of one core. */
async function cpuDuring(pids: number[], run: () => Promise<unknown>): Promise<number[]> {
  const before = pids.map(cpuTimeMs);
  const started = now();
  await run();
  const wall = now() - started;
  return pids.map((pid, i) => ((cpuTimeMs(pid) - before[i]) / wall) * 100);
}

describe.skipIf(!out || !script)("overlay figures", () => {
  it("times the overlay's map and the CPU under levels", async () => {
    const driver = await Driver.start();
    const page: Session = driver.session;
    const maps = { stop: () => {} } as ReturnType<typeof watchMaps>;
    try {
      await driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
      await page.execute(readFileSync(script!, "utf8"));
      const program = processTree(driver.process.pid)[1];
      const overlay = await waitFor("the overlay window", () => windowsOf(program).get("overlay"));
      Object.assign(maps, watchMaps(overlay.id));
      await sleep(500); // xev has selected the window's events
      const sync = (status: string) =>
        page.execute<number>(`return window.__orvaneOverlayBench.sync(arguments[0]);`, [status]);

      const delays: number[] = [];
      // One cycle more, first and untimed: the page's first window calls.
      for (let cycle = 0; cycle <= CYCLES; cycle++) {
        const start = await sync("recording");
        const mapped = await next(maps.seen.MapNotify, cycle, "MapNotify");
        if (cycle > 0) delays.push(mapped - start);
        await sync("idle");
        await next(maps.seen.UnmapNotify, cycle, "UnmapNotify");
      }
      report(
        `syncOverlay (recording) to MapNotify   p50 ${percentile(delays, 0.5).toFixed(1)} ms  p99 ${percentile(delays, 0.99).toFixed(1)} ms  (${CYCLES} cycles)`,
      );

      // The overlay shown as during a dictation: first without levels, then with 25 a second.
      await sync("recording");
      await next(maps.seen.MapNotify, CYCLES + 1, "MapNotify");
      const tree = processTree(program);
      const web = tree.filter((pid) => commandName(pid).startsWith("WebKitWebProces"));
      expect(web).toHaveLength(1);
      const pids = [web[0], program];
      const quietSeconds = Math.max(1, Math.round(LEVEL_SECONDS / 6));
      const quiet = await cpuDuring(pids, () => sleep(quietSeconds * 1000));
      await page.setTimeouts({ script: (LEVEL_SECONDS + 30) * 1000 });
      let sent = 0;
      const busy = await cpuDuring(pids, async () => {
        sent = await page.executeAsync<number>(
          `window.__orvaneOverlayBench.levels(25, arguments[0]).then(arguments[1]);`,
          [LEVEL_SECONDS],
        );
      });
      expect(sent).toBe(25 * LEVEL_SECONDS);
      const line = (what: string, cpu: number[], seconds: number) =>
        report(
          `${what.padEnd(39)}web process ${cpu[0].toFixed(2)} %  program ${cpu[1].toFixed(2)} %  (of one core, ${seconds} s)`,
        );
      line("overlay recording, no levels", quiet, quietSeconds);
      line("overlay recording, 25 levels/s", busy, LEVEL_SECONDS);
      await sync("idle");
    } finally {
      maps.stop();
      await driver.stop();
    }
  });
});
