import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const SERVICE_DIR = join(import.meta.dirname, "..", "..", "..", "service");

/** What a page's host sets before the bundle runs to point it at this service. */
export const HOST_ENV_GLOBAL = "__ORVANE_ENV__";

export interface TestService {
  url: string;
  /** Calls a test control under /__test/ and gives its JSON answer. */
  control(method: string, path: string, body?: unknown): Promise<any>; // eslint-disable-line @typescript-eslint/no-explicit-any
  /** The anonymous sessions the service has opened, oldest first. */
  anonymousSessions(): Promise<{ id: string }[]>;
  stop(): Promise<void>;
}

/**
 * The local service in test mode on a free port, with a data directory of its own; `stop`
 * ends it by its process id and removes the directory.
 */
export async function startTestService(): Promise<TestService> {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-e2e-service-"));
  const child: ChildProcess = spawn(process.execPath, ["--import", "tsx", "src/main.ts", "--test-mode"], {
    cwd: SERVICE_DIR,
    env: { ...process.env, ORVANE_SERVICE_PORT: "0", ORVANE_SERVICE_DATA_DIR: dataDir, ORVANE_SERVICE_LOG: "warn" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  const url = await new Promise<string>((done, fail) => {
    let output = "";
    const timer = setTimeout(() => fail(new Error(`service did not start: ${output}`)), 60_000);
    child.stdout!.on("data", (chunk: Buffer) => {
      output += chunk.toString();
      const m = /listening on (http:\/\/localhost:\d+)/.exec(output);
      if (m) {
        clearTimeout(timer);
        done(m[1]!);
      }
    });
    void exited.then(() => fail(new Error(`service exited: ${output}`)));
  });

  const control = async (method: string, path: string, body?: unknown) => {
    const response = await fetch(`${url}/__test${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`test control ${path}: ${response.status} ${text}`);
    return text ? JSON.parse(text) : undefined;
  };

  return {
    url,
    control,
    anonymousSessions: async () => (await control("GET", "/anonymous-sessions")).sessions,
    async stop() {
      child.kill("SIGTERM");
      const killer = setTimeout(() => child.kill("SIGKILL"), 10_000);
      await exited;
      clearTimeout(killer);
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
