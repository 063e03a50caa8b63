// Figures of the ducking commands against a private PulseAudio, taken only by
// bench/system-audio.sh (ORVANE_BENCH_OUT): 100 cycles (ORVANE_DUCKING_BENCH_CYCLES) of apply
// ("duck") then restore through IPC from the main page, each cycle timed on the page's clock.
import { appendFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import {
  pactl,
  sinkPercents,
  startTestPulse,
  TEST_SINK,
  type TestPulse,
} from "../../../scripts/harness/pulse";
import { Driver } from "../../../scripts/harness/webdriver";

const out = process.env.ORVANE_BENCH_OUT;
const CYCLES = Number(process.env.ORVANE_DUCKING_BENCH_CYCLES ?? 100);

describe.skipIf(!out)("ducking figures", () => {
  let pulse: TestPulse;
  beforeAll(() => {
    pulse = startTestPulse();
    pactl("set-sink-volume", TEST_SINK, "60%");
  });
  afterAll(() => pulse?.stop());

  it(`times apply plus restore over ${CYCLES} cycles`, async () => {
    const driver = await Driver.start();
    try {
      const cycles = await driver.session.executeAsync<number[]>(
        `const [cycles, done] = arguments;
         (async () => {
           const o = window.__ORVANE__;
           await o.invoke("restore_system_audio");  // the first connection to the server, untimed
           const times = [];
           for (let i = 0; i < cycles; i++) {
             const t = performance.now();
             await o.invoke("apply_system_audio_ducking", { mode: "duck" });
             await o.invoke("restore_system_audio");
             times.push(performance.now() - t);
           }
           done(times);
         })();`,
        [CYCLES],
      );
      expect(cycles).toHaveLength(CYCLES);
      expect(sinkPercents()).toEqual([60, 60]);
      const sorted = [...cycles].sort((a, b) => a - b);
      const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
      const mean = cycles.reduce((s, t) => s + t, 0) / cycles.length;
      appendFileSync(
        out!,
        `apply + restore over ${CYCLES} cycles   p50 ${at(0.5).toFixed(3)} ms  p99 ${at(0.99).toFixed(3)} ms  mean ${mean.toFixed(3)} ms\n`,
      );
    } finally {
      await driver.stop();
    }
  });
});
