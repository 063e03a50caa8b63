// Figures of the real program, taken only by bench/desktop.sh (ORVANE_BENCH_OUT): start to the
// first answered command of the main page, memory with the three windows, and the round trip
// of a command; the first two also for the floor (bench/floor.cpp: three related WebKitGTK
// views of an empty page on our scheme) and as ratios to it.
import { appendFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

import { repoRoot, waitFor } from "../../../scripts/harness/app";
import { commandName, processTree, pssKiB, startTimeMs } from "../../../scripts/harness/proc";
import { Driver, type Session } from "../../../scripts/harness/webdriver";

const out = process.env.ORVANE_BENCH_OUT;
const calls = Number(process.env.ORVANE_DESKTOP_BENCH_CALLS ?? 1000);
const report = (line: string) => appendFileSync(out!, line + "\n");
const floorBinary = resolve(
  process.env.ORVANE_BUILD ?? resolve(repoRoot, "build"),
  "bench/orvane_floor",
);

interface Start {
  driver: Driver;
  page: Session;
  program: number;
  started: number;
  answeredMs: number;
  memory: { name: string; kib: number }[];
}

// Starts `binary` under the driver: the page's clock tells when the first call came back; PSS of
// every process of the program once the three pages have loaded and settled.
async function measure(binary?: string): Promise<Start> {
  const driver = await Driver.start([], {}, binary);
  const page = driver.session;
  const answeredAt = await page.executeAsync<number>(
    `const done = arguments[0];
     const attempt = () => window.__ORVANE__.invoke("get_app_info").then(() => done(Date.now()), () => setTimeout(attempt, 1));
     attempt();`,
  );
  // The driver's one child.
  const program = processTree(driver.process.pid)[1];
  expect(program).toBeDefined();
  const started = startTimeMs(program);
  await page.executeAsync(`setTimeout(arguments[0], 3000);`);
  const memory = processTree(program).map((pid) => ({ name: commandName(pid), kib: pssKiB(pid) }));
  return { driver, page, program, started, answeredMs: answeredAt - started, memory };
}

const total = (memory: { kib: number }[]) => memory.reduce((sum, p) => sum + p.kib, 0) / 1024;

function reportMemory(what: string, memory: { name: string; kib: number }[]): void {
  report(`${what.padEnd(34)}${total(memory).toFixed(1)} MiB over ${memory.length} processes`);
  for (const p of memory) report(`    ${p.name.padEnd(20)} ${(p.kib / 1024).toFixed(1)} MiB`);
}

describe.skipIf(!out)("desktop figures", () => {
  it("measures one start of the program and one of the floor", async () => {
    const floor = await measure(floorBinary);
    await floor.driver.stop();

    const app = await measure();
    const { driver, page } = app;
    try {
      await driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
      const line = /^(\S+Z)\s+INFO.*Vantrel Orvane démarré avec succès/m.exec(
        driver.process.stdout,
      )!;
      report(
        `start to the start log line       ${Date.parse(line[1]) - app.started} ms (10 ms resolution)`,
      );
      report(`start to first answered command   ${app.answeredMs} ms (driver attach included)`);
      report(`    floor                          ${floor.answeredMs} ms`);
      report(
        `    ratio to the floor             ${(app.answeredMs / floor.answeredMs).toFixed(2)} (goal ≤ 1.2)`,
      );
      reportMemory("memory, three windows (PSS)", app.memory);
      reportMemory("memory, the floor (PSS)", floor.memory);
      report(
        `memory ratio to the floor         ${(total(app.memory) / total(floor.memory)).toFixed(2)} (goals ≤ 250 MiB, ≤ 1.6)`,
      );

      const trips = await page.executeAsync<number[]>(
        `const [calls, done] = arguments;
         (async () => {
           const times = [];
           for (let i = 0; i < calls; i++) {
             const t = performance.now();
             await window.__ORVANE__.invoke("get_app_info");
             times.push(performance.now() - t);
           }
           done(times);
         })();`,
        [calls],
      );
      const sorted = [...trips].sort((a, b) => a - b);
      const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
      const mean = trips.reduce((s, t) => s + t, 0) / trips.length;
      report(
        `IPC round trip over ${calls} calls    p50 ${at(0.5).toFixed(3)} ms  p99 ${at(0.99).toFixed(3)} ms  mean ${mean.toFixed(3)} ms`,
      );
      await waitFor("figures", () => true);
    } finally {
      await driver.stop();
    }
  });
});
