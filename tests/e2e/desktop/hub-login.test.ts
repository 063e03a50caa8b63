// The login through the account portal, end to end: the program, the local service standing in
// for the portal, and a stand-in browser that follows the portal's redirection to the loopback
// listener.
import { execFileSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import { STARTED_LINE, startTestService, type TestService } from "./dictation-support";
import { programPid, removeHome } from "./support";

const home = mkdtempSync(join(tmpdir(), "orvane-hub-login-"));
const browserDir = join(home, "bin");
const openedLog = join(home, "opened.log");
mkdirSync(browserDir);
// The user's browser: records the address and follows the redirections, as a browser would.
writeFileSync(
  join(browserDir, "xdg-open"),
  `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\nexec curl -s -L -o /dev/null --max-time 20 "$1"\n`,
);
chmodSync(join(browserDir, "xdg-open"), 0o755);

const EMAIL = "ines.hub@example.test";

async function pageOf(page: Session, label: string): Promise<void> {
  for (const handle of await page.windowHandles()) {
    await page.switchToWindow(handle);
    const view = await page.execute<string | null>("return new URLSearchParams(location.search).get('view');");
    if ((view ?? "main") === label) return;
  }
  throw new Error(`no page for the window ${label}`);
}

const clickButton = (page: Session, text: string) =>
  page.execute<boolean>(
    `const b = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]);
     if (b) b.click();
     return Boolean(b);`,
    [text],
  );

describe("the login through the portal", () => {
  let service: TestService;
  let driver: Driver;
  let page: Session;
  let pid: number;

  beforeAll(async () => {
    service = await startTestService();
    await service.control("POST", "/portal-account", { email: EMAIL });
    const homes: Record<string, string> = {};
    for (const name of ["data", "config", "cache"]) {
      mkdirSync(join(home, name));
      homes[`XDG_${name.toUpperCase()}_HOME`] = join(home, name);
    }
    driver = await Driver.start([], {
      ORVANE_API_BASE_URL: service.url,
      ORVANE_HUB_BASE_URL: `${service.url}/hub`,
      PATH: `${browserDir}:${process.env.PATH}`,
      ...homes,
    });
    await driver.process.waitForOutput(STARTED_LINE);
    page = driver.session;
    pid = programPid(driver.process.pid);
  });

  afterAll(async () => {
    await driver?.stop();
    await service?.stop();
    removeHome(home);
  });

  it("signs the main page in on the stored path, main brought forward, every window told", async () => {
    await pageOf(page, "main");
    const here = await page.url();
    // A page of the application kept where to come back to, then the user went to the login.
    await page.execute(`sessionStorage.setItem("orvane.authReturnTo", "/documents");`);
    await page.navigate(new URL("/login", here).href);
    // The page may still be without a body when the first check runs.
    await waitFor("the login page", async () =>
      (await page.execute<boolean>(`return (document.body?.textContent ?? "").includes("Se connecter via Vantrel Hub");`))
        ? true
        : undefined,
    );
    // Main closed to the tray (the window manager's close): the delivery brings it back.
    const main = await waitFor("main mapped", () => windowsOf(pid).get("main"));
    execFileSync("xdotool", ["windowactivate", "--sync", main.id, "key", "--clearmodifiers", "alt+F4"]);
    await waitFor("main hidden", () => (windowsOf(pid).get("main")?.mapped ? undefined : true));

    expect(await clickButton(page, "Se connecter via Vantrel Hub")).toBe(true);

    await waitFor(
      "the main page signed in on its return path",
      async () => {
        const where = await page.execute<string>("return location.pathname;");
        const text = await page.execute<string>(`return document.body?.textContent ?? "";`);
        return where === "/documents" && text.includes(EMAIL) ? true : undefined;
      },
      60_000,
    );
    const opened = readFileSync(openedLog, "utf8").trim().split("\n");
    expect(opened).toHaveLength(1);
    expect(opened[0]).toMatch(
      new RegExp(`^${service.url}/hub/login\\?callback=http%3A%2F%2F127\\.0\\.0\\.1%3A517\\d%2Fhub-auth&scope=orvane$`),
    );
    await waitFor("main mapped again", () => (windowsOf(pid).get("main")?.mapped ? true : undefined));
    const active = execFileSync("xdotool", ["getactivewindow"], { encoding: "utf8" }).trim();
    expect(Number(active)).toBe(Number(windowsOf(pid).get("main")!.id));

    // The program logged the delivery by its port, never the pair.
    const record = await page.execute<{ accessToken: string; refreshToken: string }>(
      `return JSON.parse(localStorage.getItem("orvane-auth")).state;`,
    );
    const log = driver.process.stdout + driver.process.stderr;
    expect(log).toContain("Connexion Hub : identifiants reçus");
    for (const token of [record.accessToken, record.refreshToken]) expect(log).not.toContain(token);

    // The widget's page took the same record from the storage event, without a reload.
    await pageOf(page, "ambient-widget");
    const widgetRecord = await page.execute<{ isAuthenticated: boolean; user: { email: string } } | null>(
      `return JSON.parse(localStorage.getItem("orvane-auth") ?? "null")?.state ?? null;`,
    );
    expect(widgetRecord).toMatchObject({ isAuthenticated: true, user: { email: EMAIL } });
    await waitFor("the widget's header signed in", async () =>
      (await page.execute<boolean>(`return (document.body?.textContent ?? "").includes("Connecté · ");`))
        ? true
        : undefined,
    );
    await pageOf(page, "main");
  });

  it("listens on the loopback interface only", async () => {
    const port = await page.executeAsync<number>(
      `const done = arguments[0];
       window.__ORVANE__.invoke("start_hub_listener", {}).then(done, (e) => done(String(e)));`,
    );
    expect(port).toBeGreaterThanOrEqual(5170);
    expect(port).toBeLessThanOrEqual(5179);
    const listening = execFileSync("ss", ["-ltnH", `sport = :${port}`], { encoding: "utf8" })
      .trim()
      .split("\n")
      .map((line) => line.trim().split(/\s+/)[3]);
    expect(listening).toEqual([`127.0.0.1:${port}`]);
    expect(existsSync(openedLog)).toBe(true);
  });
});
