// Starting the real program and WebKitWebDriver for the desktop tests. Run them inside
// scripts/harness/with-desktop.sh, which provides the X server, the session bus and the XDG
// homes. Every process started here is stopped by its process id.
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { createServer } from "node:net";
import { resolve } from "node:path";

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

// A port that was free a moment ago, chosen by the system.
export async function freePort(): Promise<number> {
  const server = createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const address = server.address();
  server.close();
  if (!address || typeof address === "string") throw new Error("no free port");
  return address.port;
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
      env: { ...process.env, ...env },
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

  async stop(): Promise<void> {
    if (!this.running) return;
    this.child.kill("SIGTERM");
    const timer = setTimeout(() => this.running && this.child.kill("SIGKILL"), 10_000);
    await this.exited;
    clearTimeout(timer);
  }
}

// The program itself, without a driver.
export function startApp(args: string[] = [], env: NodeJS.ProcessEnv = {}): Process {
  requireDesktop();
  return new Process(appBinary, args, { NO_COLOR: "1", ...env });
}
