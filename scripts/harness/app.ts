// Starting the real program and WebKitWebDriver for the desktop tests. Run them inside
// scripts/harness/with-desktop.sh, which provides the X server, the session bus and the XDG
// homes. Every process started here is stopped by its process id.
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:net";
import { resolve } from "node:path";

import { parentOf, processState, processTree, startTimeMs } from "./proc";

export const repoRoot = resolve(import.meta.dirname, "../..");
export const appBinary = resolve(
  process.env.ORVANE_BUILD ?? resolve(repoRoot, "build"),
  "app/vantrel-orvane",
);

// The program on the fake HID facility (tests/native/fake_hid, docs/speechmike.md).
export const fakeHidBinary = resolve(
  process.env.ORVANE_BUILD ?? resolve(repoRoot, "build"),
  "tests/native/vantrel-orvane-fake-hid",
);

export function requireDesktop(): void {
  if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS) {
    throw new Error("no private desktop: run the tests through scripts/harness/with-desktop.sh");
  }
}

// Ports that were free a moment ago, chosen by the system and distinct: each is held until all
// are chosen, or a port freed for a program that has not bound it yet could be handed out again.
export async function freePorts(count: number): Promise<number[]> {
  const servers = Array.from({ length: count }, () => createServer().listen(0, "127.0.0.1"));
  try {
    return await Promise.all(
      servers.map(async (server) => {
        if (!server.listening) await once(server, "listening");
        const address = server.address();
        if (!address || typeof address === "string") throw new Error("no free port");
        return address.port;
      }),
    );
  } finally {
    for (const server of servers) server.close();
  }
}

export async function freePort(): Promise<number> {
  return (await freePorts(1))[0]!;
}

export async function waitFor<T>(
  what: string,
  probe: () => Promise<T | undefined> | T | undefined,
  timeoutMs = 30_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A child process whose output is kept, stopped by its process id.
export class Process {
  readonly child: ChildProcess;
  stdout = "";
  stderr = "";
  readonly exited: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;

  constructor(command: string, args: string[], env: NodeJS.ProcessEnv = {}) {
    this.child = spawn(command, args, {
      env: { ...process.env, ...env, [CHILD_MARK]: childMark() },
      stdio: ["ignore", "pipe", "pipe"],
    });
    this.child.stdout!.setEncoding("utf8").on("data", (d: string) => (this.stdout += d));
    this.child.stderr!.setEncoding("utf8").on("data", (d: string) => (this.stderr += d));
    this.exited = new Promise((res) =>
      this.child.on("exit", (code, signal) => res({ code, signal })),
    );
  }

  get pid(): number {
    return this.child.pid!;
  }

  get running(): boolean {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  async waitForOutput(text: string, timeoutMs = 60_000): Promise<void> {
    await waitFor(
      `"${text}" in the output`,
      () => {
        if (this.stdout.includes(text) || this.stderr.includes(text)) return true;
        if (!this.running)
          throw new Error(`exited before "${text}":\n${this.stdout}\n${this.stderr}`);
        return undefined;
      },
      timeoutMs,
    );
  }

  /**
   * Ends the process and then what it started (a program's web processes, the program under
   * WebKitWebDriver): nothing of it may outlive the test, hold its ports or keep writing into a
   * home the test removes next.
   */
  async stop(): Promise<void> {
    if (!this.running) return;
    const started = descendants(this.pid);
    this.child.kill("SIGTERM");
    const timer = setTimeout(() => this.running && this.child.kill("SIGKILL"), 10_000);
    await this.exited;
    clearTimeout(timer);
    await endProcesses(started);
  }
}

/** Ends `pid`, which is not a child of ours, and what it started, as `Process.stop` does. */
export async function stopProcessTree(pid: number): Promise<void> {
  let tree;
  try {
    tree = [{ pid, since: startTimeMs(pid) }, ...descendants(pid)];
    process.kill(pid, "SIGTERM");
  } catch {
    return; // ended already
  }
  await endProcesses(tree);
}

function descendants(pid: number): { pid: number; since: number }[] {
  return processTree(pid)
    .slice(1)
    .flatMap((child) => {
      try {
        return [{ pid: child, since: startTimeMs(child) }];
      } catch {
        return []; // ended meanwhile
      }
    });
}

// Every process started here carries this mark, with the private desktop it runs on, and so
// does what it starts in turn (a program restarted by its update, say).
const CHILD_MARK = "ORVANE_TEST_CHILD";
const childMark = () => `${process.env.DISPLAY ?? ""}|${process.env.XDG_RUNTIME_DIR ?? ""}`;

/**
 * Ends every process of this desktop that a test started and did not stop: a test file that
 * fails in a hook may leave its program running, and that program's global shortcuts and
 * windows would break every file after it.
 */
export async function stopLeftoverProcesses(): Promise<number> {
  if (!process.env.DISPLAY) return 0; // not on a private desktop: nothing is marked as its own
  const mark = `${CHILD_MARK}=${childMark()}`;
  const left: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "utf8").split("\0").includes(mark))
        left.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  // The outermost first: what they started is ended with them.
  const roots = left.filter((pid) => !left.includes(parentOf(pid)));
  await Promise.all(roots.map(stopProcessTree));
  return roots.length;
}

// The same process still: its id may have gone to a new one meanwhile.
function alive({ pid, since }: { pid: number; since: number }): boolean {
  const state = processState(pid);
  if (!state || state === "Z" || state === "X") return false;
  try {
    return startTimeMs(pid) === since;
  } catch {
    return false;
  }
}

// Lets `processes` end on their own for 5 s (a web process ends with its program), then asks
// them with SIGTERM and, 5 s later, SIGKILL.
async function endProcesses(processes: { pid: number; since: number }[]): Promise<void> {
  for (const signal of [null, "SIGTERM", "SIGKILL"] as const) {
    const left = processes.filter(alive);
    if (!left.length) return;
    for (const { pid } of signal ? left : []) {
      try {
        process.kill(pid, signal!);
      } catch {
        // ended meanwhile
      }
    }
    const deadline = Date.now() + 5_000;
    while (Date.now() < deadline && processes.some(alive))
      await new Promise((r) => setTimeout(r, 50));
  }
}

// The program itself, without a driver.
export function startApp(args: string[] = [], env: NodeJS.ProcessEnv = {}): Process {
  requireDesktop();
  return new Process(appBinary, args, { NO_COLOR: "1", ...env });
}
