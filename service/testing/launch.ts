import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

// Shared by every suite that talks to the service from another process (the web client's
// suites, the browser and desktop end-to-end tests). Imports only Node's own modules so that
// each project can compile it with its own settings.

const SERVICE_DIR = join(import.meta.dirname, "..");

/** An account the test controls create, with its token pair. */
export interface TestUser {
  user_id: string;
  email: string;
  professional_id: string;
  workspaces: { id: string; name: string; workspace_type: string }[];
  access_token: string;
  refresh_token: string;
}

/** `POST /__test/history-records`: a record of the user dictated `age_s` ago. */
export interface HistoryRecordSpec {
  user_id: string;
  mode?: string;
  raw_transcript?: string;
  final_text?: string;
  status?: string;
  age_s?: number;
  /** Seconds of kept audio; 0, none. */
  audio_s?: number;
  document_id?: string;
}

export interface LaunchedService {
  url: string;
  /** Calls a test control under /__test/ and gives its JSON answer. */
  control(method: string, path: string, body?: unknown): Promise<unknown>;
  stop(): Promise<void>;
  /** Everything the service has printed on its standard output so far. */
  output(): string;
}

/** Calls the test controls of the service at `url`. */
export function testControls(url: string): LaunchedService["control"] {
  return async (method, path, body) => {
    const response = await fetch(`${url}/__test${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`test control ${path}: ${response.status} ${text}`);
    return text ? JSON.parse(text) : undefined;
  };
}

/**
 * The service in test mode, in a process of its own on a free port with a fresh data
 * directory; `stop` ends it by its process id and removes the directory.
 */
export async function launchTestService(
  options: { log?: "debug" | "info" | "warn" | "error"; env?: Record<string, string> } = {},
): Promise<LaunchedService> {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-test-service-"));
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", "--test-mode"], {
    cwd: SERVICE_DIR,
    env: {
      ...process.env,
      ORVANE_SERVICE_PORT: "0",
      ORVANE_SERVICE_DATA_DIR: dataDir,
      ORVANE_SERVICE_LOG: options.log ?? "warn",
      ...options.env,
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const exited = new Promise<void>((done) => child.once("exit", () => done()));
  let printed = "";
  child.stdout!.on("data", (chunk: Buffer) => (printed += chunk.toString()));
  const stop = async () => {
    child.kill("SIGTERM");
    const killer = setTimeout(() => child.kill("SIGKILL"), 10_000);
    await exited;
    clearTimeout(killer);
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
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
    return { url, control: testControls(url), stop, output: () => printed };
  } catch (error) {
    await stop();
    throw error;
  }
}
