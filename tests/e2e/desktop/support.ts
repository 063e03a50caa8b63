// The program under WebKitWebDriver for one describe block: started before its tests,
// stopped after them.
import { mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { AttachedDriver, Driver, type Session } from "../../../scripts/harness/webdriver";

// `env` may be a function, read when the program starts (after the hooks declared before).
export function useProgram(env: NodeJS.ProcessEnv | (() => NodeJS.ProcessEnv) = {}): {
  readonly driver: Driver;
  readonly page: Session;
} {
  let driver: Driver | undefined;
  beforeAll(async () => {
    driver = await Driver.start([], typeof env === "function" ? env() : env);
  });
  afterAll(async () => {
    await driver?.stop();
  });
  return {
    get driver() {
      if (!driver) throw new Error("the program is not running");
      return driver;
    },
    get page() {
      return this.driver.session;
    },
  };
}

/** The program's process id: it runs as the child of WebKitWebDriver (`driverPid`). */
export function programPid(driverPid: number): number {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === driverPid) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  throw new Error("the program is not running");
}

/** The program started by the test and attached to, once it has started, with its main page. */
export async function startedProgram(
  env: NodeJS.ProcessEnv = {},
): Promise<{ driver: AttachedDriver; page: Session }> {
  const driver = await AttachedDriver.start(env);
  await driver.program.waitForOutput("Vantrel Orvane démarré avec succès");
  const page = await driver.connect();
  return { driver, page };
}

/**
 * The XDG data, config and cache homes of a program under `home`, made here: a session or a
 * cache another suite's program left on this desktop must not reach this one.
 */
export function programHomes(home: string): NodeJS.ProcessEnv {
  const homes: NodeJS.ProcessEnv = {};
  for (const name of ["data", "config", "cache"]) {
    mkdirSync(join(home, name), { recursive: true });
    homes[`XDG_${name.toUpperCase()}_HOME`] = join(home, name);
  }
  return homes;
}

/**
 * Removes a program's temporary home, once the program has stopped (which ends its web processes
 * too). A folder that cannot go is only told: a clean-up hook that throws skips the hooks after
 * it, which would leave their processes running.
 */
export function removeHome(dir: string | undefined): void {
  if (!dir) return;
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (error) {
    console.warn(`${dir} left behind: ${String(error)}`);
  }
}

/** Clicks the first element of `selector` whose text is `text` (any element when text is null). */
export async function clickByText(
  page: Session,
  selector: string,
  text: string | null = null,
): Promise<void> {
  await waitFor(`${selector} ${text ?? ""}`, async () => {
    const clicked = await page.execute<boolean>(
      `const [selector, text] = arguments;
       const found = [...document.querySelectorAll(selector)]
         .find((el) => text === null || el.textContent.trim() === text);
       if (!found) return false;
       found.click();
       return true;`,
      [selector, text],
    );
    return clicked ? true : undefined;
  });
}
