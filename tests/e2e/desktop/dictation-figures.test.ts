// Key-up to text, taken only by bench/dictation.sh (ORVANE_BENCH_OUT): push-to-talk dictations
// of 1 s into the GTK test window's entry, anonymous, with instant scripted transcripts; each
// split by the page's stage marks (web/dictation/stage-marks.ts).
import { appendFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "vitest";

import { waitFor, type Process } from "../../../scripts/harness/app";
import type { Driver } from "../../../scripts/harness/webdriver";
import {
  landing,
  mainPageReady,
  pageAnonymousId,
  percentiles,
  ServiceView,
  startDictationProgram,
  startTestService,
  startTestWindow,
  TestMic,
  xdotool,
} from "./dictation-support";
import { removeHome } from "./support";

const out = process.env.ORVANE_BENCH_OUT;
const rounds = Number(process.env.ORVANE_DICTATION_BENCH_ROUNDS ?? 200);
const report = (line: string) => appendFileSync(out!, line + "\n");

type Marks = Record<string, number>;

/** The latest dictation's stage marks, in milliseconds since the epoch. */
function readMarks(driver: Driver): Promise<Marks> {
  return driver.session.execute<Marks>(
    `const marks = {};
     for (const m of performance.getEntriesByType("mark"))
       if (m.name.startsWith("orvane-dictation:"))
         marks[m.name.slice("orvane-dictation:".length)] = performance.timeOrigin + m.startTime;
     return marks;`,
  );
}

describe.skipIf(!out)("key-up to text figures", () => {
  it(`measures ${rounds} push-to-talk dictations of 1 s`, async () => {
    const mic = TestMic.start();
    const home = mkdtempSync(join(tmpdir(), "orvane-dictation-bench-"));
    const service = await startTestService();
    const view = new ServiceView(service);
    let driver: Driver | undefined;
    let window: Process | undefined;
    try {
      driver = await startDictationProgram(service, mic, home);
      await mainPageReady(driver.session);
      await pageAnonymousId(driver.session);
      window = await startTestWindow();
      const stages: Record<string, number[]> = {};
      const add = (name: string, value: number) => (stages[name] ??= []).push(value);
      for (let i = 1; i <= rounds; i++) {
        const text = ` Essai ${i}.`;
        await view.script(text.trim());
        const landed = landing(window, text.trim());
        const keyDown = Date.now();
        xdotool("keydown", "ctrl+alt+d");
        await new Promise((r) => setTimeout(r, 1000));
        const keyUp = Date.now();
        xdotool("keyup", "d", "alt", "ctrl");
        const inEntry = await Promise.race([
          landed,
          new Promise<number>((_, reject) =>
            setTimeout(() => reject(new Error(`round ${i}: no text after 10 s`)), 10_000),
          ),
        ]);
        const marks = await waitFor("the delivered mark", async () => {
          const m = await readMarks(driver!);
          return m.delivered && m.stop && m.stop > keyDown ? m : undefined;
        });
        add("key-up to text in the entry", inEntry - keyUp);
        add("key-down to first chunk sent", marks["first-chunk-sent"]! - keyDown);
        add("  key-up to the page's stop", marks.stop! - keyUp);
        add("  capture stopped", marks["capture-stopped"]! - marks.stop!);
        add(
          "  drain and recording_stopped",
          marks["recording-stopped"]! - marks["capture-stopped"]!,
        );
        add("  transcript", marks.transcript! - marks["recording-stopped"]!);
        add("  document saved", marks["document-saved"]! - marks.transcript!);
        add("  pasted (inject answered)", marks.delivered! - marks["document-saved"]!);
        add("  answer to text in the entry", inEntry - marks.delivered!);
        // The paste gives the clipboard back 80 ms after the target's last request.
        await new Promise((r) => setTimeout(r, 300));
      }
      report(`dictation: ${rounds} push-to-talk dictations of 1 s, anonymous, instant engine`);
      for (const [name, values] of Object.entries(stages))
        report(`${name.padEnd(36)} ${percentiles(values)}`);
    } finally {
      await window?.stop();
      await driver?.stop();
      await service.stop();
      mic.stop();
      removeHome(home);
    }
  });
});
