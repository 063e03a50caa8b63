// Voice-edit figures, taken only by bench/voice-edits.sh (ORVANE_BENCH_OUT): signed in, assistant
// mode with the preview, the GTK test window's entry holding a sentence; per cycle, push-to-talk
// around an instruction (instant scripted transcript and edits), key-up to the preview mapped
// (the overlay's ConfigureNotify to the preview's size, read by xev), then Ctrl+Return to the
// edited text printed by the test window.
import { spawn } from "node:child_process";
import { appendFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor, type Process } from "../../../scripts/harness/app";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { invoke, type Driver } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import {
  fillEntry,
  landing,
  mainPageReady,
  percentiles,
  ServiceView,
  signIn,
  startDictationProgram,
  startTestService,
  startTestWindow,
  TestMic,
  useAssistantPreview,
  xdotool,
} from "./dictation-support";
import { removeHome } from "./support";

const out = process.env.ORVANE_BENCH_OUT;
const rounds = Number(process.env.ORVANE_VOICE_EDIT_BENCH_ROUNDS ?? 20);
const report = (line: string) => appendFileSync(out!, line + "\n");
const PREVIEW_MIN_WIDTH = 400;

/** Times (epoch ms) at which the window took a size at least `width` wide, as xev prints them. */
function watchWidths(id: string) {
  const wide: number[] = [];
  const seen: string[] = [];
  const xev = spawn(
    "stdbuf",
    ["-oL", "xev", "-id", id, "-event", "structure"],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  let partial = "";
  xev.stdout.setEncoding("utf8").on("data", (chunk: string) => {
    const at = Date.now();
    const lines = (partial + chunk).split("\n");
    partial = lines.pop()!;
    for (const line of lines) {
      seen.push(line);
      const width = Number(/width (\d+), height/.exec(line)?.[1] ?? 0);
      if (width >= PREVIEW_MIN_WIDTH) wide.push(at);
    }
  });
  return { wide, lines: seen, stop: () => xev.kill() };
}

describe.skipIf(!out)("voice-edit figures", () => {
  it(`measures ${rounds} confirmed voice edits`, async () => {
    const mic = TestMic.start();
    const home = mkdtempSync(join(tmpdir(), "orvane-voice-edit-bench-"));
    const service = await startTestService();
    const view = new ServiceView(service);
    let driver: Driver | undefined;
    let window: Process | undefined;
    let watch: ReturnType<typeof watchWidths> | undefined;
    try {
      driver = await startDictationProgram(service, mic, home);
      await mainPageReady(driver.session);
      await useAssistantPreview(driver.session);
      const user = (await service.control("POST", "/users", {})) as TestUser;
      await signIn(driver.session, user);
      // The focus tracker runs before the test window takes the focus (voice-edits.test.ts).
      await invoke(driver.session, "accessibility_permission_granted", {});
      window = await startTestWindow();
      const program = processTree(driver.process.pid).find(
        (pid) => commandName(pid) === "main",
      )!;
      const overlay = await waitFor("the overlay window", () =>
        windowsOf(program).get("overlay"),
      );
      watch = watchWidths(overlay.id);
      const toPreview: number[] = [];
      const toText: number[] = [];
      for (let i = 1; i <= rounds; i++) {
        const word = `toux${i}`;
        await fillEntry(window, `Motif : ${word} depuis trois jours.`);
        await view.script(`remplace ${word} par fièvre`);
        await service.control("POST", "/ai-answers", {
          operation: "ai.edits",
          edits: [
            {
              anchor_before: "Motif : ",
              old_text: word,
              new_text: `fièvre${i}`,
            },
          ],
        });
        const before = new Set(
          (await view.recordings()).map((r) => r.session_id),
        );
        const shown = watch.wide.length;
        await waitFor("main without the focus", async () => {
          const focused = await invoke(driver!.session, "plugin:window|is_focused", {
            label: "main",
          });
          return focused.ok && focused.value === false ? true : undefined;
        });
        xdotool("keydown", "ctrl+alt+d");
        await waitFor("the instruction's recording", async () =>
          (await view.recordings()).some((r) => !before.has(r.session_id)) ? true : undefined,
        );
        await mic.play(1).exited;
        const keyUp = Date.now();
        xdotool("keyup", "d", "alt", "ctrl");
        const mapped = await waitFor("the preview", () => watch!.wide[shown], 20_000).catch(
          async (error: unknown) => {
            const journal = await driver!.session.execute<string>(
              `return (localStorage.getItem("orvane-deep-text-diagnostics") + " " + document.body.innerText.slice(0, 400)).replace(/\\s+/g, " ");`,
            );
            const tail = watch!.lines.slice(-6).join(" | ");
            throw new Error(`${String(error)}; journal ${journal}; xev ${tail}`);
          },
        );
        toPreview.push(mapped - keyUp);
        // The keys are armed before the listening recording starts.
        await waitFor("the preview's listening", async () =>
          (await view.recordings()).filter((r) => !before.has(r.session_id))
            .length >= 2
            ? true
            : undefined,
        );
        const landed = landing(
          window,
          `Motif : fièvre${i} depuis trois jours.`,
        );
        const key = Date.now();
        xdotool("key", "ctrl+Return");
        toText.push((await landed) - key);
        await waitFor("the preview folded", () =>
          (windowsOf(program).get("overlay")?.width ?? 0) < PREVIEW_MIN_WIDTH
            ? true
            : undefined,
        );
      }
      report(
        `voice edits: ${rounds} cycles, signed in, instant engine, scripted edits`,
      );
      report(
        `${"key-up to the preview mapped".padEnd(36)} ${percentiles(toPreview)}`,
      );
      report(
        `${"Ctrl+Return to the edited text".padEnd(36)} ${percentiles(toText)}`,
      );
    } finally {
      watch?.stop();
      await window?.stop();
      await driver?.stop();
      await service.stop();
      mic.stop();
      removeHome(home);
    }
  });
});
