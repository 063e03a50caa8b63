// Figures of the dictation link in the desktop application's web view, taken only by
// bench/link.sh (ORVANE_BENCH_OUT, ORVANE_LINK_PAGE: the script built from
// bench/support/link-page.ts): the page's time to send one second of audio.
import { appendFileSync, readFileSync } from "node:fs";
import { describe, it } from "vitest";

import { Driver } from "../../../scripts/harness/webdriver";

const out = process.env.ORVANE_BENCH_OUT;
const script = process.env.ORVANE_LINK_PAGE;
const report = (line: string) => appendFileSync(out!, line + "\n");
// The first two rounds warm the engine's compiler up.
const rounds = Math.max(3, Number(process.env.ORVANE_LINK_BENCH_ROUNDS ?? 12));

describe.skipIf(!out || !script)(
  "dictation link figures in the web view",
  () => {
    it("measures the page's time to send one second of audio", async () => {
      const driver = await Driver.start();
      try {
        const page = driver.session;
        await page.execute(readFileSync(script!, "utf8"));
        // 250 chunks are 64 s of audio: long enough for the engine's 1 ms clock.
        const { perSecond, bytesPerSecond } = await page.executeAsync<{
          perSecond: number[];
          bytesPerSecond: number;
        }>(
          `const [rounds, done] = arguments;
         window.__orvaneLinkSendFigures(250, rounds).then(done, (e) => done({ error: String(e) }));`,
          [rounds],
        );
        if (!perSecond) throw new Error("the page could not run the link");
        const timed = perSecond.slice(2).sort((a, b) => a - b);
        const p50 = timed[Math.floor(timed.length / 2)]!;
        report(
          `web view: sending one second of audio (base64, JSON, acknowledgement)  p50 ${p50.toFixed(3)} ms  max ${timed.at(-1)!.toFixed(3)} ms  (${(p50 / 10).toFixed(3)} % of one core; ${Math.round(bytesPerSecond)} bytes/s on the socket)`,
        );
      } finally {
        await driver.stop();
      }
    });
  },
);
