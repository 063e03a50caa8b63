// What the dictation scenarios and the key-up-to-text benchmark share: the test microphone, the
// local service, the program pointed at both, the GTK test window, and reads of what each holds.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll } from "vitest";

import { appBinary, Process, repoRoot, waitFor } from "../../../scripts/harness/app";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import type { TestUser } from "../../../service/testing/launch";
import { startTestService, type TestService } from "../support/service";
import { programHomes, removeHome } from "./support";

const micScript = resolve(repoRoot, "scripts/harness/pulse-test-mic.sh");
const testWindowBinary = resolve(appBinary, "../../tests/test_window/orvane-test-window");

export const STARTED_LINE = "Vantrel Orvane démarré avec succès";

/** The private sound server with its test microphone, and the sentence it can play. */
export class TestMic {
  private constructor(
    readonly dir: string,
    readonly env: Record<string, string>,
  ) {}

  static start(): TestMic {
    const dir = mkdtempSync(join(tmpdir(), "orvane-mic-"));
    const env: Record<string, string> = {};
    const printed = execFileSync("bash", [micScript, "start", dir], { encoding: "utf8" });
    for (const line of printed.split("\n")) {
      const at = line.indexOf("=");
      if (at > 0) env[line.slice(0, at)] = line.slice(at + 1);
    }
    execFileSync("bash", [micScript, "speech", dir], { stdio: "ignore" });
    return new TestMic(dir, env);
  }

  /** Plays the French sentence into the microphone, in real time; `seconds` cuts it short. */
  play(seconds?: number): Process {
    const args = ["-d", "orvane_test_sink", join(this.dir, "speech44k.wav")];
    if (seconds === undefined) return new Process("paplay", args, this.env);
    // sox trims the sentence to the length asked and pipes it to the sink.
    return new Process(
      "bash",
      [
        "-c",
        `sox "$1" -t wav - trim 0 "$2" | paplay -d orvane_test_sink`,
        "play",
        join(this.dir, "speech44k.wav"),
        String(seconds),
      ],
      this.env,
    );
  }

  stop(): void {
    execFileSync("bash", [micScript, "stop", this.dir], { stdio: "ignore" });
    rmSync(this.dir, { recursive: true, force: true });
  }
}

const TEST_WINDOW_TITLE = "Orvane test window";

/** A single-line field of a GTK test window: its name in the window's events, and the window. */
export interface TestField {
  widget: "entry" | "password";
  title: string;
}

const ENTRY: TestField = { widget: "entry", title: TEST_WINDOW_TITLE };

/**
 * The GTK test window, as the other application: its field has the focus once ready. `field`:
 * a password entry in a window of that title instead of the entry.
 */
export async function startTestWindow(field: TestField = ENTRY): Promise<Process> {
  const fields = field.widget === "password" ? "password" : "text";
  // Its fields must be seen on the accessibility bus, which the private desktop hides.
  const window = new Process(testWindowBinary, [`--fields=${fields}`, `--title=${field.title}`], {
    NO_AT_BRIDGE: "0",
  });
  await window.waitForOutput('{"event":"ready"}');
  await pastFocusGrace();
  return window;
}

export function entryText(
  window: Process,
  widget: TestField["widget"] = "entry",
): string | undefined {
  let text: string | undefined;
  for (const line of window.stdout.split("\n")) {
    if (!line.startsWith("{")) continue;
    const event = JSON.parse(line) as { event: string; widget?: string; text?: string };
    if (event.event === "changed" && event.widget === widget) text = event.text;
  }
  return text;
}

export function xdotool(...args: string[]): void {
  execFileSync("xdotool", args, { stdio: "ignore" });
}

const keyPresserScript = resolve(repoRoot, "scripts/harness/key-presser.py");

/**
 * Keys pressed by one long-lived X client, for timings: each action answers with the time at
 * which the X server held it, so that no process start is counted in a figure.
 */
export class KeyPresser {
  private readonly child = spawn("python3", [keyPresserScript], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  private readonly answers: { resolve: (at: number) => void; reject: (e: Error) => void }[] = [];
  private buffer = "";

  constructor() {
    this.child.stdout.setEncoding("utf8");
    this.child.stdout.on("data", (chunk: string) => {
      this.buffer += chunk;
      const lines = this.buffer.split("\n");
      this.buffer = lines.pop()!;
      for (const line of lines) this.answers.shift()?.resolve(Number(line));
    });
    this.child.on("exit", () => {
      for (const answer of this.answers.splice(0)) answer.reject(new Error("key-presser ended"));
    });
  }

  /** Presses `keys` in order; when the X server held them, in milliseconds since the epoch. */
  down(...keys: string[]): Promise<number> {
    return this.send(`down ${keys.join(" ")}`);
  }

  up(...keys: string[]): Promise<number> {
    return this.send(`up ${keys.join(" ")}`);
  }

  stop(): void {
    this.child.stdin.end();
  }

  private send(line: string): Promise<number> {
    return new Promise((resolve, reject) => {
      if (this.child.exitCode !== null) return reject(new Error("key-presser ended"));
      this.answers.push({ resolve, reject });
      this.child.stdin.write(line + "\n");
    });
  }
}

// The main window still counts as focused for 300 ms after it lost the focus
// (web/delivery/focus.ts): a dictation started sooner would go into the application.
function pastFocusGrace(): Promise<void> {
  return new Promise((r) => setTimeout(r, 600));
}

/** Gives the keyboard focus back to the GTK test window titled `title`. */
export async function activateTestWindow(title = TEST_WINDOW_TITLE): Promise<void> {
  // The search walks every window and fails (BadWindow) when one closes during the walk, as a
  // tooltip or the page's menus do; it is asked again.
  const id = await waitFor(`the window "${title}"`, () => {
    try {
      return execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], {
        encoding: "utf8",
        stdio: ["ignore", "pipe", "pipe"],
      })
        .trim()
        .split("\n")[0];
    } catch {
      return undefined;
    }
  });
  xdotool("windowactivate", "--sync", id);
  await pastFocusGrace();
}

/** The test window's field focused and holding `text` alone, typed as a user would. */
export async function fillEntry(window: Process, text: string, field = ENTRY): Promise<void> {
  await activateTestWindow(field.title);
  if (entryText(window, field.widget) === text) return;
  xdotool("key", "ctrl+a", "BackSpace");
  xdotool("type", "--delay", "5", text);
  await waitFor(`the ${field.widget} filled`, () =>
    entryText(window, field.widget) === text ? true : undefined,
  );
}

export function clipboard(): string | undefined {
  const read = spawnSync("xclip", ["-selection", "clipboard", "-o"], { encoding: "utf8" });
  return read.status === 0 ? read.stdout : undefined;
}

export function ownClipboard(text: string): void {
  // xclip stays behind to serve the text: its output must not hold the call up.
  execFileSync("xclip", ["-selection", "clipboard", "-i"], {
    input: text,
    stdio: ["pipe", "ignore", "ignore"],
  });
}

export interface RecordingRow {
  session_id: string;
  owner_kind: string;
  status: string;
  acked_through: number;
}

export class ServiceView {
  constructor(readonly service: TestService) {}

  async recordings(): Promise<RecordingRow[]> {
    return ((await this.service.control("GET", "/recordings")) as { recordings: RecordingRow[] })
      .recordings;
  }

  /** The sequence numbers the service kept of a recording, in order. */
  async stored(sessionId: string): Promise<number[]> {
    const { stored } = (await this.service.control("GET", `/recordings/${sessionId}/frames`)) as {
      stored: { sequence_number: number }[];
    };
    return stored.map((f) => f.sequence_number);
  }

  /** The seconds of audio the service kept of a recording (16 kHz, 16-bit mono). */
  async storedSeconds(sessionId: string): Promise<number> {
    const { stored } = (await this.service.control("GET", `/recordings/${sessionId}/frames`)) as {
      stored: { bytes: number }[];
    };
    return stored.reduce((sum, f) => sum + f.bytes, 0) / 32_000;
  }

  async requests(operation: string): Promise<{ operation: string; status: number }[]> {
    return (
      (await this.service.control("GET", `/requests?operation=${operation}`)) as {
        requests: { operation: string; status: number }[];
      }
    ).requests;
  }

  script(text: string): Promise<unknown> {
    return this.service.control("POST", "/transcripts", { text });
  }

  /** An account API call with a user's token. */
  async api(token: string, method: string, path: string, body?: unknown): Promise<unknown> {
    const response = await fetch(this.service.url + path, {
      method,
      headers: {
        Authorization: `Bearer ${token}`,
        ...(body === undefined ? {} : { "Content-Type": "application/json" }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
    return text ? JSON.parse(text) : undefined;
  }
}

/** Ctrl+Alt+D held while the microphone plays; the new recording's id. */
export async function holdToDictate(
  view: ServiceView,
  mic: TestMic,
  seconds?: number,
): Promise<string> {
  const before = new Set((await view.recordings()).map((r) => r.session_id));
  xdotool("keydown", "ctrl+alt+d");
  try {
    const recording = await waitFor("a recording at the service", async () =>
      (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    const playing = mic.play(seconds);
    await playing.exited;
    return recording.session_id;
  } finally {
    xdotool("keyup", "d", "alt", "ctrl");
  }
}

/** The local documents of the anonymous account `anonymousId`, read from the page's database. */
export function localDocuments(
  page: Session,
  anonymousId: string,
): Promise<{ id: string; title: string; textContent: string }[]> {
  return page.executeAsync(
    `const [name, done] = arguments;
     const open = indexedDB.open(name);
     open.onerror = () => done([]);
     open.onsuccess = () => {
       const db = open.result;
       if (!db.objectStoreNames.contains("documents")) return done([]);
       const all = db.transaction("documents").objectStore("documents").getAll();
       all.onsuccess = () =>
         done(all.result.map((d) => ({ id: d.id, title: d.title, textContent: d.textContent })));
       all.onerror = () => done([]);
     };`,
    [`vantrel-orvane-docs:anon:${anonymousId}`],
  );
}

/** When the entry first printed a text ending with `text`, in milliseconds since the epoch. */
export function landing(window: Process, text: string): Promise<number> {
  return new Promise((resolve) => {
    let buffer = "";
    const onData = (chunk: string) => {
      buffer += chunk;
      const lines = buffer.split("\n");
      buffer = lines.pop()!;
      for (const line of lines) {
        if (!line.startsWith('{"event":"changed","widget":"entry"')) continue;
        if ((JSON.parse(line) as { text: string }).text.endsWith(text)) {
          window.child.stdout!.off("data", onData);
          resolve(Date.now());
          return;
        }
      }
    };
    window.child.stdout!.on("data", onData);
  });
}

export function percentiles(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p: number) => sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)]!;
  const f = (v: number) => v.toFixed(1).padStart(7);
  return `p50 ${f(at(0.5))} ms  p95 ${f(at(0.95))} ms  p99 ${f(at(0.99))} ms`;
}

/** Assistant mode with edits previewed, in the settings record the page reads at its next load. */
export function useAssistantPreview(page: Session): Promise<unknown> {
  return page.execute(
    `const key = "orvane-settings";
     const record = JSON.parse(localStorage.getItem(key) ?? '{"state":{},"version":15}');
     record.state.mode = "assistant";
     record.state.deepTextConfirmMode = "preview";
     localStorage.setItem(key, JSON.stringify(record));`,
  );
}

/** 1 to N, each once: what a recording sent in full leaves at the service. */
export function isWholeRun(sequence: number[]): boolean {
  return sequence.length > 0 && sequence.every((n, i) => n === i + 1);
}

/** Records the toasts the page shows, titles and texts, as they appear. */
export async function watchToasts(page: Session): Promise<void> {
  await page.execute(`
    if (window.__toasts) return;
    window.__toasts = [];
    new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes)
          if (node instanceof HTMLElement && node.matches("li[data-state]"))
            window.__toasts.push({
              text: node.textContent,
              destructive: node.className.includes("destructive"),
            });
    }).observe(document.body, { childList: true, subtree: true });`);
}

export interface ShownToast {
  text: string;
  destructive: boolean;
}

export async function toasts(page: Session): Promise<ShownToast[]> {
  return page.execute<ShownToast[]>("return window.__toasts ?? [];");
}

/** The main page once it has loaded and the shell holds its push-to-talk combination. */
export async function mainPageReady(page: Session): Promise<void> {
  await waitFor(
    "the main page's shortcuts",
    async () => {
      const held = await page
        .executeAsync<boolean>(
          `const done = arguments[0];
           if (document.readyState !== "complete" || !window.__ORVANE__ || !document.querySelector("main"))
             return done(false);
           window.__ORVANE__.invoke("plugin:global-shortcut|is_registered", { shortcut: "Control+Alt+D" })
             .then((yes) => done(yes === true), () => done(false));`,
        )
        .catch(() => false);
      return held ? true : undefined;
    },
    60_000,
  );
}

/** Whether process `pid` runs the capture's stream thread; threads may end during the walk. */
export function captureThreadRunning(pid: number): boolean {
  return readdirSync(`/proc/${pid}/task`).some((t) => {
    try {
      return readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8").trim() === "native-audio-st";
    } catch {
      return false;
    }
  });
}

/**
 * Signs the page in as `user` (its token pair in "orvane-auth", as the portal's callback writes
 * it) and reloads it `reloadAfterMs` later. `profile`: more fields of the stored user, as a
 * sign-in through the portal keeps them (the professional id opens the account room).
 */
export async function signIn(
  page: Session,
  user: TestUser,
  profile: Record<string, string> = {},
  { reloadAfterMs = 0 }: { reloadAfterMs?: number } = {},
): Promise<void> {
  await page.execute(
    `const epoch = (JSON.parse(localStorage.getItem("orvane-auth") ?? "null")?.state?.epoch ?? 0) + 1;
     localStorage.setItem("orvane-auth", JSON.stringify({ state: { ...arguments[0], epoch }, version: 0 }));
     setTimeout(() => location.reload(), arguments[1]);`,
    [
      {
        accessToken: user.access_token,
        refreshToken: user.refresh_token,
        user: { id: user.user_id, ...profile },
        isAuthenticated: true,
      },
      reloadAfterMs,
    ],
  );
  await new Promise((r) => setTimeout(r, 500));
  await mainPageReady(page);
}

/** The anonymous id the page holds, once it has one: local documents go to its store. */
export function pageAnonymousId(page: Session): Promise<string> {
  return waitFor(
    "the page's anonymous id",
    async () =>
      (await page.execute<string | null>(`return localStorage.getItem("anon_id");`)) ?? undefined,
  );
}

/** The exit status and end time (ms since the epoch) that record-exit.sh wrote, once written. */
export function programEnd(record: string): Promise<[number, number]> {
  return waitFor("the program's end", () => {
    try {
      const [status, ended] = readFileSync(record, "utf8").trim().split(" ").map(Number);
      return [status!, ended!];
    } catch {
      return undefined;
    }
  });
}

/**
 * The program under the driver, with the service, the test microphone and, when
 * ORVANE_EXIT_RECORD is given, an exit record. Its data, config and cache homes are under `home`:
 * the session it signs in must not reach the other suites' program starts on the same desktop.
 * `binary`: another build of the program (the fake-hid one of the SpeechMike tests).
 */
export async function startDictationProgram(
  service: TestService,
  mic: TestMic,
  home: string,
  extraEnv: NodeJS.ProcessEnv = {},
  binary = appBinary,
): Promise<Driver> {
  const driver = await Driver.start(
    [],
    {
      ORVANE_API_BASE_URL: service.url,
      ...mic.env,
      ...programHomes(home),
      ORVANE_RECORDED_PROGRAM: binary,
      ...extraEnv,
    },
    extraEnv.ORVANE_EXIT_RECORD ? resolve(repoRoot, "scripts/harness/record-exit.sh") : binary,
  );
  await driver.process.waitForOutput(STARTED_LINE);
  return driver;
}

export { startTestService, type TestService };

/** What `useDictationProgram` starts for a describe block. */
export interface DictationProgram {
  readonly home: string;
  readonly mic: TestMic;
  readonly service: TestService;
  readonly view: ServiceView;
  readonly driver: Driver;
  readonly page: Session;
}

/**
 * The test microphone, the local service and the program pointed at both, its main page ready,
 * for one describe block: started before its tests (`beforeProgram` runs once the microphone is
 * up; `serviceOptions`, called after it, gives the service's), stopped after them with the
 * program's temporary home. The block's own hooks, declared after this, run after the start and
 * before the stop.
 */
export function useDictationProgram(
  prefix: string,
  beforeProgram?: (mic: TestMic) => void | Promise<void>,
  serviceOptions?: () => Parameters<typeof startTestService>[0],
): DictationProgram {
  const home = mkdtempSync(join(tmpdir(), prefix));
  let started: Omit<DictationProgram, "home" | "page"> | undefined;
  let mic: TestMic | undefined;
  let service: TestService | undefined;
  let driver: Driver | undefined;
  beforeAll(async () => {
    mic = TestMic.start();
    await beforeProgram?.(mic);
    service = await startTestService(serviceOptions?.());
    driver = await startDictationProgram(service, mic, home);
    await mainPageReady(driver.session);
    started = { mic, service, view: new ServiceView(service), driver };
  });
  afterAll(async () => {
    await driver?.stop();
    await service?.stop();
    mic?.stop();
    removeHome(home);
  });
  const get = () => {
    if (!started) throw new Error("the program is not running");
    return started;
  };
  return {
    home,
    get mic() {
      return get().mic;
    },
    get service() {
      return get().service;
    },
    get view() {
      return get().view;
    },
    get driver() {
      return get().driver;
    },
    get page() {
      return get().driver.session;
    },
  };
}

/**
 * F5 in the focused main window of the program `pid`, the microphone playing for a second, F5
 * again; the new recording's id.
 */
export async function dictateWithF5(
  view: ServiceView,
  mic: TestMic,
  pid: number,
  text: string,
): Promise<string> {
  const main = windowsOf(pid).get("main")!;
  xdotool("windowactivate", "--sync", main.id);
  await view.script(text);
  const before = new Set((await view.recordings()).map((r) => r.session_id));
  xdotool("key", "F5");
  const recording = await waitFor("a recording at the service", async () =>
    (await view.recordings()).find((r) => !before.has(r.session_id)),
  );
  await mic.play(1).exited;
  xdotool("key", "F5");
  return recording.session_id;
}

/** The text of the open document's editor, or null when none is shown. */
export function editorText(page: Session): Promise<string | null> {
  return page.execute<string | null>(
    `const e = document.querySelector(".orvane-doc-content"); return e ? e.innerText.trim() : null;`,
  );
}

/** Clicks the button of the latest toast that shows `label`. */
export async function clickToastAction(page: Session, label: string): Promise<void> {
  const clicked = await page.execute<boolean>(
    `const buttons = [...document.querySelectorAll("li[data-state] button")]
       .filter((b) => b.textContent.trim() === arguments[0]);
     const last = buttons[buttons.length - 1];
     if (!last) return false;
     last.click();
     return true;`,
    [label],
  );
  if (!clicked) throw new Error(`no toast action "${label}"`);
}

export interface PhoneCommandFields {
  kind: string;
  text?: string;
  mode?: string;
  audioSource?: string;
}

export interface SignedInDeskOptions {
  /** More fields of the stored user, as for `signIn`. */
  profile?: (user: TestUser) => Record<string, string>;
  /** Runs once the program is signed in, before the test window starts. */
  beforeWindow?: (driver: Driver) => Promise<void>;
}

/**
 * The program signed in to a new account with the GTK test window focused as the application
 * in use; `stop` ends them all.
 */
export async function startSignedInDesk(prefix: string, options: SignedInDeskOptions = {}) {
  const mic = TestMic.start();
  const home = mkdtempSync(join(tmpdir(), prefix));
  const service = await startTestService();
  const view = new ServiceView(service);
  let driver: Driver | undefined;
  let window: Process | undefined;
  const stop = async () => {
    await window?.stop();
    await driver?.stop();
    await service.stop();
    mic.stop();
    removeHome(home);
  };
  try {
    driver = await startDictationProgram(service, mic, home);
    await mainPageReady(driver.session);
    const user = (await service.control("POST", "/users", {})) as TestUser;
    await signIn(driver.session, user, options.profile?.(user));
    await options.beforeWindow?.(driver);
    window = await startTestWindow();
    return { driver, window, service, view, user, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** A phone's command, posted with `token` to the mailbox of the desktop program ("ws-tauri"). */
export function postPhoneCommand(
  view: ServiceView,
  token: string,
  fields: PhoneCommandFields,
): Promise<unknown> {
  return view.api(token, "POST", "/api/v1/voice-recognition/remote-control", {
    id: randomUUID(),
    machineId: "ws-tauri",
    mode: "dictation",
    audioSource: "phone",
    sentAt: Date.now(),
    ...fields,
  });
}

/**
 * The program signed in to a new account with the GTK test window focused, and a paired phone
 * of that account that posts its commands to the mailbox of the desktop program ("ws-tauri").
 */
export async function startPhoneRemoteDesk(prefix: string) {
  const desk = await startSignedInDesk(prefix);
  const phone = (fields: PhoneCommandFields) =>
    postPhoneCommand(desk.view, desk.user.access_token, fields);
  return { window: desk.window, phone, stop: desk.stop };
}

/** `landed`, or a failure after 10 s. */
export function within10s<T>(landed: Promise<T>, what: string): Promise<T> {
  return Promise.race([
    landed,
    new Promise<T>((_, reject) =>
      setTimeout(() => reject(new Error(`${what} after 10 s`)), 10_000),
    ),
  ]);
}
