// The three pages in one web process, and what happens when that process is killed: the pages
// come back once, the native capture that fed them stops, and a second end soon after is left
// alone.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { repoRoot, waitFor } from "../../../scripts/harness/app";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { AttachedDriver, invoke, type Session } from "../../../scripts/harness/webdriver";
import { loadShellClient, withClient } from "./shell-client-page";

const LABELS = ["main", "overlay", "ambient-widget"];
const WARNING = "Le processus web des fenêtres s'est arrêté ; pages rechargées";
const ERROR = "Le processus web des fenêtres s'est de nouveau arrêté en moins de 10 s";
const mic = resolve(repoRoot, "scripts/harness/pulse-test-mic.sh");

// A WebDriver call on a page whose process is gone may never answer.
function within<T>(ms: number, promise: Promise<T>): Promise<T> {
  return Promise.race([
    promise,
    new Promise<T>((_, reject) => setTimeout(() => reject(new Error("no answer")), ms)),
  ]);
}

describe("one web process for the three windows", () => {
  const micDir = mkdtempSync(join(tmpdir(), "orvane-mic-"));
  const micEnv: string[] = [];
  let driver: AttachedDriver;
  // The driver ends its session when the pages crash; a new one is opened on the same program.
  let page: Session | undefined;

  const appPid = () => driver.program.pid;
  const webProcesses = () =>
    processTree(appPid()).filter((pid) => commandName(pid) === "WebKitWebProces");
  const threads = () =>
    readdirSync(`/proc/${appPid()}/task`).map((t) =>
      readFileSync(`/proc/${appPid()}/task/${t}/comm`, "utf8").trim(),
    );
  const log = () => driver.program.stdout + driver.program.stderr;
  const count = (text: string) => log().split(text).length - 1;

  const session = () => {
    if (!page) throw new Error("no session");
    return page;
  };

  // The window handle of each label, once every page has loaded and answers get_app_info.
  async function answeringPages(): Promise<Map<string, string> | undefined> {
    try {
      page ??= await within(2000, driver.connect());
      const found = new Map<string, string>();
      for (const handle of await within(2000, page.windowHandles())) {
        await within(2000, page.switchToWindow(handle));
        const label = await within(
          2000,
          page.execute<string | null>(
            "return document.readyState === 'complete' && window.__ORVANE__ ? new URLSearchParams(location.search).get('view') ?? 'main' : null;",
          ),
        );
        if (!label) return undefined;
        const info = await within(2000, invoke(page, "get_app_info"));
        if (!info.ok || !String(info.value).startsWith("Vantrel Orvane v")) return undefined;
        found.set(label, handle);
      }
      return LABELS.every((l) => found.has(l)) ? found : undefined;
    } catch {
      page = undefined;
      return undefined;
    }
  }

  beforeAll(async () => {
    const env = execFileSync("bash", [mic, "start", micDir], {
      encoding: "utf8",
    });
    for (const line of env.split("\n")) {
      const at = line.indexOf("=");
      if (at > 0) {
        micEnv.push(line.slice(0, at));
        process.env[line.slice(0, at)] = line.slice(at + 1);
      }
    }
    driver = await AttachedDriver.start();
    await driver.program.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await driver?.stop();
    execFileSync("bash", [mic, "stop", micDir], { stdio: "ignore" });
    for (const name of micEnv) delete process.env[name];
    rmSync(micDir, { recursive: true, force: true });
  });

  it("runs the three pages in one process; each calls commands and main's events reach the overlay", async () => {
    const pages = await waitFor("the three pages", answeringPages);
    expect(webProcesses()).toHaveLength(1);
    const page = session();

    await page.switchToWindow(pages.get("overlay")!);
    await loadShellClient(page);
    const listening = await withClient(
      page,
      `window.__heard = []; await client.listen("orvane:e2e-ping", (e) => window.__heard.push(e.payload));`,
    );
    expect(listening.ok).toBe(true);
    await page.switchToWindow(pages.get("main")!);
    await loadShellClient(page);
    expect((await withClient(page, `await client.emit("orvane:e2e-ping", { n: 1 });`)).ok).toBe(
      true,
    );
    await page.switchToWindow(pages.get("overlay")!);
    const heard = await waitFor("the overlay to hear main's event", async () => {
      const got = await page.execute<unknown[]>("return window.__heard;");
      return got.length ? got : undefined;
    });
    expect(heard).toEqual([{ n: 1 }]);
  });

  it("brings every page back within 5 s after a kill, with the capture stopped and one warning", async () => {
    const pages = await waitFor("the three pages", answeringPages);
    await session().switchToWindow(pages.get("main")!);
    expect(
      await invoke(session(), "start_native_capture", {
        deviceName: null,
        captureSystemAudio: false,
      }),
    ).toEqual({
      ok: true,
      value: null,
    });
    await waitFor("the capture threads", () =>
      threads().includes("native-audio-st") ? true : undefined,
    );

    const [web] = webProcesses();
    const killed = Date.now();
    process.kill(web, "SIGKILL");
    await waitFor("the pages back", answeringPages, 5000);
    expect(Date.now() - killed).toBeLessThan(5000);

    expect(webProcesses()).toHaveLength(1);
    expect(webProcesses()).not.toContain(web);
    expect(
      threads().filter((t) => t.startsWith("native-audio-") && t !== "native-audio-cm"),
    ).toEqual([]);
    expect(count(WARNING)).toBe(1);
    expect(log()).toMatch(/WARN.*orvane_shell::web_process.*reason=crashed/);
    expect(count(ERROR)).toBe(0);
  });

  it("leaves the pages alone after a second kill within 10 s, with an error", async () => {
    const [web] = webProcesses();
    process.kill(web, "SIGKILL");
    await waitFor("the error line", () => (count(ERROR) === 1 ? true : undefined), 5000);
    await new Promise((r) => setTimeout(r, 2000));
    expect(webProcesses()).toEqual([]);
    expect(count(WARNING)).toBe(1);
    expect(count(ERROR)).toBe(1);
    expect(log()).toMatch(/ERROR.*orvane_shell::web_process.*reason=crashed/);
  });
});
