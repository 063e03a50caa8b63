import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { TestProject } from "vitest/node";

declare module "vitest" {
  export interface ProvidedContext {
    serviceUrl: string;
  }
}

const serviceDir = resolve(import.meta.dirname, "../../../service");

/**
 * Starts the local service in test mode on a free port with a fresh data directory, for the
 * client suites that talk to it; stops it by its process id at the end.
 */
export default async function setup(project: TestProject) {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-web-service-"));
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", "--test-mode"], {
    cwd: serviceDir,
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
  project.provide("serviceUrl", url);

  return async () => {
    child.kill("SIGTERM");
    const killer = setTimeout(() => child.kill("SIGKILL"), 10_000);
    await exited;
    clearTimeout(killer);
    rmSync(dataDir, { recursive: true, force: true });
  };
}
