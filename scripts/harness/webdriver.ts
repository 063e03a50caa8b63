// A small client of the W3C WebDriver protocol, for WebKitWebDriver driving the real program.
import { appBinary, freePort, freePorts, Process, requireDesktop, waitFor } from "./app";

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

// Past the page's script (30 s) and load (60 s) timeouts: a driver that has not answered by
// then never will, and the test should fail naming the command, not time out as a whole.
const ANSWER_TIMEOUT_MS = 75_000;

async function call<T>(
  base: string,
  method: string,
  path: string,
  body?: unknown,
  timeoutMs = ANSWER_TIMEOUT_MS,
): Promise<T> {
  let response: Response;
  let data: { value: T & { error?: string; message?: string } };
  try {
    response = await fetch(base + path, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    data = (await response.json()) as typeof data;
  } catch (error) {
    if (error instanceof Error && error.name === "TimeoutError")
      throw new Error(`WebDriver ${method} ${path}: no answer in ${timeoutMs / 1000} s`);
    throw error;
  }
  if (!response.ok)
    throw new WebDriverError(data.value.error ?? String(response.status), data.value.message ?? "");
  return data.value;
}

export class Session {
  constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  // A command answers once the page's own timeouts have run out, or not at all.
  private answerMs = ANSWER_TIMEOUT_MS;

  private call<T>(method: string, path: string, body?: unknown): Promise<T> {
    return call<T>(this.base, method, path, body, this.answerMs);
  }

  private path(p: string): string {
    return `/session/${this.id}${p}`;
  }

  // Runs a function body in the current page; `args` reach it as `arguments`.
  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", this.path("/execute/sync"), { script, args });
  }

  // Runs an async function body; its last argument is the callback that ends the script.
  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call<T>("POST", this.path("/execute/async"), { script, args });
  }

  // The first element matching a CSS selector (fails when there is none).
  async findElement(selector: string): Promise<string> {
    const found = await this.call<Record<string, string>>("POST", this.path("/element"), {
      using: "css selector",
      value: selector,
    });
    return Object.values(found)[0]!;
  }

  // A click and typed keys as the user's own (they count as user gestures in the page).
  click(element: string): Promise<unknown> {
    return this.call("POST", this.path(`/element/${element}/click`), {});
  }

  sendKeys(element: string, text: string): Promise<unknown> {
    return this.call("POST", this.path(`/element/${element}/value`), { text });
  }

  url(): Promise<string> {
    return this.call<string>("GET", this.path("/url"));
  }

  navigate(url: string): Promise<unknown> {
    return this.call("POST", this.path("/url"), { url });
  }

  windowHandles(): Promise<string[]> {
    return this.call<string[]>("GET", this.path("/window/handles"));
  }

  switchToWindow(handle: string): Promise<unknown> {
    return this.call("POST", this.path("/window"), { handle });
  }

  setTimeouts(timeouts: {
    script?: number;
    pageLoad?: number;
    implicit?: number;
  }): Promise<unknown> {
    return this.call("POST", this.path("/timeouts"), timeouts);
  }

  screenshot(): Promise<string> {
    return this.call<string>("GET", this.path("/screenshot"));
  }

  delete(): Promise<unknown> {
    return this.call("DELETE", this.path(""));
  }
}

// WebKitWebDriver with one session on the program started with --automation. The program
// runs as the driver's child; its log goes to the driver's output.
export class Driver {
  private constructor(
    readonly process: Process,
    readonly session: Session,
  ) {}

  // `env` reaches the program too: the driver starts it with its own environment. `binary`
  // replaces the program with a wrapper that starts it (scripts/harness/record-exit.sh).
  static async start(
    extraArgs: string[] = [],
    env: NodeJS.ProcessEnv = {},
    binary = appBinary,
  ): Promise<Driver> {
    requireDesktop();
    const port = await freePort();
    const driver = new Process("WebKitWebDriver", [`--port=${port}`], { NO_COLOR: "1", ...env });
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitFor("WebKitWebDriver", async () => {
        if (!driver.running) throw new Error(`WebKitWebDriver exited:\n${driver.stderr}`);
        try {
          const status = await call<{ ready: boolean }>(base, "GET", "/status");
          return status.ready ? true : undefined;
        } catch {
          return undefined;
        }
      });
      const created = await call<{ sessionId: string }>(base, "POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": { binary, args: ["--automation", ...extraArgs] },
          },
        },
      });
      const session = new Session(base, created.sessionId);
      await session.setTimeouts({ script: 30_000, pageLoad: 60_000 });
      return new Driver(driver, session);
    } catch (error) {
      await driver.stop();
      throw error;
    }
  }

  async stop(): Promise<void> {
    try {
      await this.session.delete();
    } catch {
      // the program may be gone already
    }
    await this.process.stop();
  }
}

// The program started by the test itself (so it outlives a session) and WebKitWebDriver
// attached to it through the engine's inspector server. The driver ends a session whose page
// crashed; `connect` opens a new one on the same program.
export class AttachedDriver {
  private constructor(
    readonly program: Process,
    readonly driver: Process,
    private readonly base: string,
  ) {}

  // `binary`: another build of the program (the fake-hid one of the SpeechMike tests).
  static async start(env: NodeJS.ProcessEnv = {}, binary = appBinary): Promise<AttachedDriver> {
    requireDesktop();
    const [inspector, port] = await freePorts(2);
    const program = new Process(binary, ["--automation"], {
      NO_COLOR: "1",
      ...env,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
    });
    const driver = new Process("WebKitWebDriver", [
      `--port=${port}`,
      `--target=127.0.0.1:${inspector}`,
      "--replace-on-new-session",
    ]);
    const attached = new AttachedDriver(program, driver, `http://127.0.0.1:${port}`);
    try {
      await waitFor("WebKitWebDriver", async () => {
        if (!driver.running) throw new Error(`WebKitWebDriver exited:\n${driver.stderr}`);
        try {
          return (await call<{ ready: boolean }>(attached.base, "GET", "/status"))
            ? true
            : undefined;
        } catch {
          return undefined;
        }
      });
      return attached;
    } catch (error) {
      await attached.stop();
      throw error;
    }
  }

  // A new session on the running program (its main page).
  async connect(): Promise<Session> {
    const created = await call<{ sessionId: string }>(this.base, "POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": {} } },
    });
    const session = new Session(this.base, created.sessionId);
    await session.setTimeouts({ script: 30_000, pageLoad: 60_000 });
    return session;
  }

  async stop(): Promise<void> {
    await this.driver.stop();
    await this.program.stop();
  }
}

// Calls a command through the page's bridge: {ok, value} or {ok: false, error}.
export async function invoke(
  session: Session,
  name: string,
  args?: unknown,
): Promise<{ ok: boolean; value?: unknown; error?: unknown }> {
  return session.executeAsync(
    `const [name, args, done] = arguments;
     window.__ORVANE__.invoke(name, args === null ? undefined : args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: error instanceof Error ? "Error: " + error.message : error }));`,
    [name, args ?? null],
  );
}
