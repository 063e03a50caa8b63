// Figures of the teleconsultation capture against the private sound server, taken only by
// bench/computer-sound.sh (ORVANE_BENCH_OUT): from a tone starting on the default output to
// the first chunk that holds it, and a long mixed capture (the test microphone and the tone):
// its chunks beside the expected count and the blocks the emitter reported lost.
import { spawn } from "node:child_process";
import { appendFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import {
  startTestPulse,
  TEST_SINK,
  type TestPulse,
} from "../../../scripts/harness/pulse";
import { invoke, type Session } from "../../../scripts/harness/webdriver";
import { loadShellClient, withClient } from "./shell-client-page";
import { startedProgram } from "./support";

const out = process.env.ORVANE_BENCH_OUT;
const SECONDS = Number(process.env.ORVANE_MIXED_SECONDS ?? 60);
// A chunk holds the tone once its peak stands clear of the silent microphone.
const HEARD = 0.05;

interface Seen {
  chunks: { at: number; peak: number }[];
  dropped: number;
}

// Each chunk's arrival (the page's clock, ms since the epoch) and peak, read from its WAV bytes.
const WATCH = `
  window.__seen = { chunks: [], dropped: 0 };
  await client.listen("native-audio-chunk", (e) => {
    const at = Date.now();
    const data = e.payload.wavBase64;
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const view = new DataView(bytes.buffer);
    let peak = 0;
    for (let i = 44; i + 1 < bytes.length; i += 2)
      peak = Math.max(peak, Math.abs(view.getInt16(i, true)) / 32768);
    window.__seen.chunks.push({ at, peak });
  });
  await client.listen("native-audio-dropped", (e) => {
    window.__seen.dropped = Math.max(window.__seen.dropped, e.payload.dropped ?? 0);
  });`;

describe.skipIf(!out)("computer sound figures", () => {
  let pulse: TestPulse;
  beforeAll(() => {
    pulse = startTestPulse();
  });
  afterAll(() => pulse?.stop());

  const seen = (page: Session) => page.execute<Seen>("return window.__seen;");
  const playTone = (seconds: number) =>
    spawn(
      "bash",
      [
        "-c",
        `sox -n -r 48000 -c 2 -t wav - synth ${seconds} sine 440 vol 0.5 | paplay -d ${TEST_SINK}`,
      ],
      { stdio: "ignore" },
    );

  it("times a tone on the output to its first chunk, and counts a long mixed capture", async () => {
    const { driver, page } = await startedProgram();
    let tone: ReturnType<typeof spawn> | undefined;
    try {
      await loadShellClient(page);
      expect((await withClient(page, WATCH)).ok).toBe(true);
      expect(
        await invoke(page, "start_native_capture", {
          deviceName: null,
          captureSystemAudio: true,
        }),
      ).toEqual({ ok: true, value: null });
      // Capture first, then the sound: a few silent chunks say the capture runs.
      const deadline = Date.now() + 10_000;
      while ((await seen(page)).chunks.length < 3 && Date.now() < deadline)
        await new Promise((r) => setTimeout(r, 50));
      const started = Date.now();
      tone = playTone(SECONDS + 5);
      let first: number | undefined;
      while (first === undefined && Date.now() < started + 10_000) {
        first = (await seen(page)).chunks.find(
          (c) => c.at >= started && c.peak > HEARD,
        )?.at;
        await new Promise((r) => setTimeout(r, 20));
      }
      expect(first).toBeDefined();

      const counted = (await seen(page)).chunks.length;
      await new Promise((r) => setTimeout(r, SECONDS * 1000));
      const after = await seen(page);
      expect(await invoke(page, "stop_native_capture")).toEqual({
        ok: true,
        value: null,
      });
      const chunks = after.chunks.length - counted;
      appendFileSync(
        out!,
        `tone on the output to its first chunk   ${first! - started} ms (chunks last 256 ms)\n` +
          `${SECONDS} s mixed capture   ${chunks} chunks (expected ${Math.round((SECONDS * 16000) / 4096)})  blocks reported lost ${after.dropped}\n`,
      );
    } finally {
      tone?.kill();
      await driver.stop();
    }
  });
});
