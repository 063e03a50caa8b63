// Figures of the real program, taken only by bench/desktop.sh (ORVANE_BENCH_OUT):
// start to the first answered command of the main page, memory with the three windows, and
// the round trip of a command.
import { appendFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { commandName, processTree, pssKiB, startTimeMs } from "../../../scripts/harness/proc";
import { Driver } from "../../../scripts/harness/webdriver";

const out = process.env.ORVANE_BENCH_OUT;
const report = (line: string) => appendFileSync(out!, line + "\n");

describe.skipIf(!out)("desktop figures", () => {
  it("measures one start", async () => {
    const driver = await Driver.start();
    try {
      const page = driver.session;
      // The driver starts the program; the page's clock tells when the first call came back.
      const answeredAt = await page.executeAsync<number>(
        `const done = arguments[0];
         const attempt = () => window.__ORVANE__.invoke("get_app_info").then(() => done(Date.now()), () => setTimeout(attempt, 1));
         attempt();`,
      );
      const app = processTree(driver.process.pid).find((pid) => commandName(pid) === "main")!;
      expect(app).toBeDefined();
      const started = startTimeMs(app);
      await driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
      const line = /^(\S+Z)\s+INFO.*Vantrel Orvane démarré avec succès/m.exec(
        driver.process.stdout,
      )!;
      report(
        `start to the start log line       ${Date.parse(line[1]) - started} ms (10 ms resolution)`,
      );
      report(
        `start to first answered command   ${answeredAt - started} ms (driver attach included)`,
      );

      // Memory once the three pages have loaded and settled.
      await page.executeAsync(`setTimeout(arguments[0], 3000);`);
      const tree = processTree(app);
      const perProcess = tree.map((pid) => ({ name: commandName(pid), kib: pssKiB(pid) }));
      const total = perProcess.reduce((sum, p) => sum + p.kib, 0);
      report(
        `memory, three windows (PSS)       ${(total / 1024).toFixed(1)} MiB over ${tree.length} processes`,
      );
      for (const p of perProcess)
        report(`    ${p.name.padEnd(20)} ${(p.kib / 1024).toFixed(1)} MiB`);

      const trips = await page.executeAsync<number[]>(
        `const done = arguments[0];
         (async () => {
           const times = [];
           for (let i = 0; i < 1000; i++) {
             const t = performance.now();
             await window.__ORVANE__.invoke("get_app_info");
             times.push(performance.now() - t);
           }
           done(times);
         })();`,
      );
      const sorted = [...trips].sort((a, b) => a - b);
      const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
      const mean = trips.reduce((s, t) => s + t, 0) / trips.length;
      report(
        `IPC round trip over 1000 calls    p50 ${at(0.5).toFixed(3)} ms  p99 ${at(0.99).toFixed(3)} ms  mean ${mean.toFixed(3)} ms`,
      );
      await waitFor("figures", () => true);
    } finally {
      await driver.stop();
    }
  });
});
