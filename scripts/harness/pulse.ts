// A private PulseAudio for the desktop tests and benches (pulse-test-mic.sh): its default
// output is the null sink "orvane_speakers", read and set with pactl as a user would.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { repoRoot } from "./app";

const script = resolve(repoRoot, "scripts/harness/pulse-test-mic.sh");
export const TEST_SINK = "orvane_speakers";

export interface TestPulse {
  readonly dir: string;
  // Stops the server by its process id and forgets its environment.
  stop(): void;
}

// Starts the server; this process and the programs it starts afterwards are its clients.
export function startTestPulse(): TestPulse {
  const dir = mkdtempSync(join(tmpdir(), "orvane-pulse-"));
  const names: string[] = [];
  const env = execFileSync("bash", [script, "start", dir], {
    encoding: "utf8",
  });
  for (const line of env.split("\n")) {
    const at = line.indexOf("=");
    if (at > 0) {
      names.push(line.slice(0, at));
      process.env[line.slice(0, at)] = line.slice(at + 1);
    }
  }
  return {
    dir,
    stop() {
      execFileSync("bash", [script, "stop", dir], { stdio: "ignore" });
      for (const name of names) delete process.env[name];
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export function pactl(...args: string[]): string {
  return execFileSync("pactl", args, { encoding: "utf8" });
}

// The percentage of each channel of `sink`, as pactl shows them.
export function sinkPercents(sink = TEST_SINK): number[] {
  return [...pactl("get-sink-volume", sink).matchAll(/(\d+)%/g)].map((m) => Number(m[1]));
}

// "Mute: yes" or "Mute: no".
export function sinkMute(sink = TEST_SINK): string {
  return pactl("get-sink-mute", sink).trim();
}
