// Key-down to microphone, audio kept and key-up to text, taken only by bench/dictation.sh
// (ORVANE_BENCH_OUT): push-to-talk dictations of 0.6 s to 5 s into the GTK test window's entry,
// anonymous, with instant scripted transcripts; each split by the page's stage marks
// (web/dictation/stage-marks.ts). 50 presses of 0.6 s (ORVANE_DICTATION_BENCH_ROUNDS) with 5 each
// of 1, 2 and 5 s (ORVANE_DICTATION_BENCH_LONG_ROUNDS) among them.
import { appendFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "vitest";

import { waitFor, type Process } from "../../../scripts/harness/app";
import type { Driver } from "../../../scripts/harness/webdriver";
import {
  activateTestWindow,
  KeyPresser,
  landing,
  mainPageReady,
  pageAnonymousId,
  percentiles,
  ServiceView,
  startDictationProgram,
  startTestService,
  startTestWindow,
  TestMic,
} from "./dictation-support";
import { removeHome } from "./support";

const out = process.env.ORVANE_BENCH_OUT;
const shortPresses = Number(process.env.ORVANE_DICTATION_BENCH_ROUNDS ?? 50);
const longPresses = Number(process.env.ORVANE_DICTATION_BENCH_LONG_ROUNDS ?? 5);
const report = (line: string) => appendFileSync(out!, line + "\n");

/** Press lengths in seconds, in the order pressed: the longer ones spread among the short. */
function pressLengths(): number[] {
  const long = [1, 2, 5].flatMap((s) => Array<number>(longPresses).fill(s));
  const every = Math.max(1, Math.floor(shortPresses / Math.max(1, long.length)));
  const lengths: number[] = [];
  for (let i = 1; i <= shortPresses; i++) {
    lengths.push(0.6);
    if (i % every === 0 && long.length > 0) lengths.push(long.shift()!);
  }
  return [...lengths, ...long];
}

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

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe.skipIf(!out)("key-down to microphone, audio kept, key-up to text", () => {
  const lengths = pressLengths();
  it(`measures ${lengths.length} push-to-talk dictations`, async () => {
    const mic = TestMic.start();
    const home = mkdtempSync(join(tmpdir(), "orvane-dictation-bench-"));
    const service = await startTestService();
    const view = new ServiceView(service);
    let driver: Driver | undefined;
    let window: Process | undefined;
    const keys = new KeyPresser();
    try {
      driver = await startDictationProgram(service, mic, home);
      await mainPageReady(driver.session);
      await pageAnonymousId(driver.session);
      window = await startTestWindow();
      // The program's windows may have come up over it: the text needs the entry focused.
      await activateTestWindow();
      const stages: Record<string, number[]> = {};
      const add = (name: string, value: number | undefined) => {
        if (value !== undefined && Number.isFinite(value)) (stages[name] ??= []).push(value);
      };
      const kept: Record<string, number[]> = {};
      const noText: Record<string, number> = {};
      for (const [index, seconds] of lengths.entries()) {
        const length = seconds.toFixed(1);
        const text = `Essai ${index + 1}.`;
        await view.script(text);
        const before = new Set((await view.recordings()).map((r) => r.session_id));
        const landed = landing(window, text);
        const keyDown = await keys.down("ctrl", "alt", "d");
        await sleep(seconds * 1000 - (Date.now() - keyDown));
        const keyUp = await keys.up("d", "alt", "ctrl");
        const inEntry = await Promise.race([landed, sleep(5_000).then(() => undefined)]);
        const marks = await waitFor("the dictation's end", async () => {
          const m = await readMarks(driver!);
          return m.ended && m.start && m.start > keyDown ? m : undefined;
        }).catch(() => ({}) as Marks);
        const from = (t: number, stage: string) =>
          marks[stage] !== undefined ? marks[stage]! - t : undefined;
        const between = (a: string, b: string) =>
          marks[a] !== undefined && marks[b] !== undefined ? marks[b]! - marks[a]! : undefined;
        if (inEntry === undefined) noText[length] = (noText[length] ?? 0) + 1;
        else add("key-up to text in the entry", inEntry - keyUp);
        add("key-down to microphone open", from(keyDown, "capture-started"));
        add("key-down to first chunk sent", from(keyDown, "first-chunk-sent"));
        add("  key-down to the page's start", from(keyDown, "start"));
        add("  slot claimed", from(keyDown, "slot"));
        add("  socket open", from(keyDown, "socket-open"));
        add("  recording_started", from(keyDown, "recording-started"));
        add("  first block captured", from(keyDown, "first-block"));
        add("key-up to the page's stop", from(keyUp, "stop"));
        add("  key-up to the release in the page", from(keyUp, "released"));
        add("  capture stopped", between("stop", "capture-stopped"));
        add("  drain and recording_stopped", between("capture-stopped", "recording-stopped"));
        add("  transcript", between("recording-stopped", "transcript"));
        add("  pasted (inject answered)", between("transcript", "delivered"));
        if (inEntry !== undefined && marks.delivered !== undefined)
          add("  answer to text in the entry", inEntry - marks.delivered);
        add("  document saved, after the paste", between("delivered", "document-saved"));
        const recording = (await view.recordings()).find((r) => !before.has(r.session_id));
        const audio = recording ? await view.storedSeconds(recording.session_id) : 0;
        (kept[length] ??= []).push((audio - (keyUp - keyDown) / 1000) * 1000);
        // The paste gives the clipboard back 80 ms after the target's last request.
        await sleep(300);
      }
      report(`dictation: ${lengths.length} push-to-talk dictations, anonymous, instant engine`);
      for (const [name, values] of Object.entries(stages))
        report(`${name.padEnd(40)} ${percentiles(values)}`);
      report("audio kept minus press length (goal ≥ −100 ms)");
      for (const [length, values] of Object.entries(kept)) {
        const short = values.filter((v) => v < -100).length;
        report(
          `  presses of ${length} s`.padEnd(41) +
            `${percentiles(values)}  min ${Math.min(...values).toFixed(1)} ms  ` +
            `(${short} of ${values.length} under the goal)`,
        );
      }
      report("presses that gave no text");
      const counts: Record<string, number> = {};
      for (const s of lengths) counts[s.toFixed(1)] = (counts[s.toFixed(1)] ?? 0) + 1;
      for (const [length, count] of Object.entries(counts))
        report(`  presses of ${length} s`.padEnd(41) + `${noText[length] ?? 0} of ${count}`);
    } finally {
      keys.stop();
      await window?.stop();
      await driver?.stop();
      await service.stop();
      mic.stop();
      removeHome(home);
    }
  });
});
