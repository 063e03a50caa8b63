import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext } from "playwright-core";

const SERVICE_DIR = resolve(import.meta.dirname, "../../../../service");

/** The address the local build of the bundle calls for the service's API. */
export const BUILT_API_BASE = "http://localhost:8000";

export interface LocalService {
  url: string;
  /** Sends the page's calls to the built API address to this service instead. */
  serve: (context: BrowserContext) => Promise<void>;
  stop: () => Promise<void>;
}

/** The local service in test mode, on a free port, with a data directory of its own. */
export async function startLocalService(): Promise<LocalService> {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-e2e-service-"));
  const child: ChildProcess = spawn(process.execPath, ["--import", "tsx", "src/main.ts", "--test-mode"], {
    cwd: SERVICE_DIR,
    env: {
      ...process.env,
      ORVANE_SERVICE_PORT: "0",
      ORVANE_SERVICE_DATA_DIR: dataDir,
      ORVANE_SERVICE_LOG: "warn",
    },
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

  return {
    url,
    serve: async (context) => {
      await context.route(`${BUILT_API_BASE}/**`, async (route) => {
        const target = url + route.request().url().slice(BUILT_API_BASE.length);
        await route.fulfill({ response: await route.fetch({ url: target }) });
      });
    },
    stop: async () => {
      child.kill("SIGTERM");
      const killer = setTimeout(() => child.kill("SIGKILL"), 10_000);
      await exited;
      clearTimeout(killer);
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
