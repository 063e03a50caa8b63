import { spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { chmodSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { readServiceConfig } from "../src/config.js";
import { http, startTestService } from "./helpers.js";

const root = join(import.meta.dirname, "..");
const dirs: string[] = [];
const children: ChildProcess[] = [];

function tempDir(): string {
  const dir = mkdtempSync(join(tmpdir(), "orvane-service-proc-"));
  dirs.push(dir);
  return dir;
}

/** Runs the service's entry point; resolves with its address once it says it listens. */
function run(env: Record<string, string>, args: string[] = []) {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], {
    cwd: root,
    env: { PATH: process.env.PATH, HOME: process.env.HOME, ORVANE_SERVICE_LOG: "warn", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  children.push(child);
  let output = "";
  const exited = new Promise<number | null>((resolve) => child.on("exit", (code) => resolve(code)));
  const listening = new Promise<string>((resolve, reject) => {
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const m = /listening on (http:\/\/localhost:\d+)/.exec(output);
      if (m) resolve(m[1]!);
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", onData);
    void exited.then((code) => reject(new Error(`exited with ${code}: ${output}`)));
  });
  listening.catch(() => {}); // a test that expects the exit does not wait for this

  return { child, listening, exited, output: () => output };
}

afterEach(() => {
  for (const child of children.splice(0)) if (child.exitCode === null) child.kill("SIGKILL");
});
afterAll(() => {
  for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
});

describe("the service process", () => {
  it("prints the free port it took, keeps its key across restarts and stops on SIGTERM", async () => {
    const dataDir = tempDir();
    const first = run({ ORVANE_SERVICE_PORT: "0", ORVANE_SERVICE_DATA_DIR: dataDir }, [
      "--test-mode",
    ]);
    const url = await first.listening;
    const user = (await http(url).post("/__test/users")).json;
    expect(statSync(join(dataDir, "jwt-signing.key")).mode & 0o777).toBe(0o600);
    first.child.kill("SIGTERM");
    expect(await first.exited).toBe(0);

    const second = run({ ORVANE_SERVICE_PORT: "0", ORVANE_SERVICE_DATA_DIR: dataDir });
    const again = await second.listening;
    const me = await http(again).get("/auth/me", { Authorization: `Bearer ${user.access_token}` });
    expect(me.status).toBe(200);
    // Test controls do not exist in a normal run.
    for (const path of ["/__test/users", "/__test/reset", "/__test/faults"]) {
      expect((await http(again).post(path, {})).status).toBe(404);
    }
    expect((await http(again).get("/__test/requests")).status).toBe(404);
    // Two starts, each compiling the sources: on a loaded two-core machine 20 s is too short.
  }, 60_000);

  it("keeps its data under the XDG data home by default", async () => {
    const dataHome = tempDir();
    const proc = run({ ORVANE_SERVICE_PORT: "0", XDG_DATA_HOME: dataHome });
    await proc.listening;
    expect(statSync(join(dataHome, "vantrel-orvane-service", "service.sqlite3")).isFile()).toBe(
      true,
    );
  });

  it("keeps its files to their owner: the data folder 0700, even one made before, its files 0600", async () => {
    const dataDir = tempDir();
    chmodSync(dataDir, 0o755);
    const service = await startTestService({ dataDir });
    try {
      await http(service.url).post("/__test/users"); // something written
      expect(statSync(dataDir).mode & 0o777).toBe(0o700);
      const files = readdirSync(dataDir);
      expect(files).toEqual(expect.arrayContaining(["service.sqlite3", "jwt-signing.key"]));
      for (const file of files) {
        expect(statSync(join(dataDir, file)).mode & 0o777, file).toBe(0o600);
      }
    } finally {
      await service.stop();
    }
  });

  const key = (bytes: number) => randomBytes(bytes).toString("base64") + "\n";
  it.each<[string, Record<string, string>, RegExp, Record<string, string | Buffer>?]>([
    ["a port that is not a number", { ORVANE_SERVICE_PORT: "80a" }, /ORVANE_SERVICE_PORT/],
    ["an unknown log level", { ORVANE_SERVICE_LOG: "loud" }, /ORVANE_SERVICE_LOG/],
    ["an empty signing key", {}, /jwt-signing\.key.*damaged/, { "jwt-signing.key": "" }],
    ["a signing key too long", {}, /jwt-signing\.key.*damaged/, { "jwt-signing.key": key(48) }],
    [
      "a signing key that is not base64",
      {},
      /jwt-signing\.key.*damaged/,
      { "jwt-signing.key": randomBytes(200) },
    ],
    [
      "a database file that is no database",
      {},
      /service\.sqlite3: file is not a database/,
      { "service.sqlite3": "garbage\n".repeat(100) },
    ],
  ])("refuses to start with %s", async (_name, env, message, files = {}) => {
    const dataDir = tempDir();
    for (const [name, content] of Object.entries(files))
      writeFileSync(join(dataDir, name), content);
    const proc = run({ ORVANE_SERVICE_PORT: "0", ORVANE_SERVICE_DATA_DIR: dataDir, ...env });
    expect(await proc.exited).toBe(1);
    expect(proc.output()).toMatch(message);
    expect(proc.output()).not.toMatch(/^\s+at /m);
  });

  it("says so when its port is taken", async () => {
    const first = run({ ORVANE_SERVICE_PORT: "0", ORVANE_SERVICE_DATA_DIR: tempDir() });
    const port = new URL(await first.listening).port;
    const second = run({ ORVANE_SERVICE_PORT: port, ORVANE_SERVICE_DATA_DIR: tempDir() });
    expect(await second.exited).toBe(1);
    expect(second.output()).toMatch(new RegExp(`port ${port} is already in use`));
  });
});

describe("quota settings", () => {
  it.each([
    [{}, { anonymousAudioLimitS: 4 * 3600, chatLimit: 10_000 }],
    [
      { ORVANE_SERVICE_ANON_AUDIO_LIMIT_S: "600", ORVANE_SERVICE_CHAT_LIMIT: " 50 " },
      { anonymousAudioLimitS: 600, chatLimit: 50 },
    ],
  ])("reads %j, with generous defaults", (env, expected) => {
    expect(readServiceConfig(env)).toMatchObject(expected);
  });

  it.each([
    ["ORVANE_SERVICE_ANON_AUDIO_LIMIT_S", "0"],
    ["ORVANE_SERVICE_ANON_AUDIO_LIMIT_S", "4h"],
    ["ORVANE_SERVICE_CHAT_LIMIT", "0"],
    ["ORVANE_SERVICE_CHAT_LIMIT", "-1"],
  ])("refuses %s=%j with a message naming it", (name, value) => {
    expect(() => readServiceConfig({ [name]: value })).toThrow(new RegExp(`^${name} must`));
  });
});
