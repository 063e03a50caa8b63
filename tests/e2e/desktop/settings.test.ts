// The settings dialog's Dock and start-at-login rows, on the real window and the real XDG files.
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import type { Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import { mainPageReady } from "./dictation-support";
import { clickByText as click, programPid, removeHome, useProgram } from "./support";

const SKIP_TASKBAR = "_NET_WM_STATE_SKIP_TASKBAR";

const home = mkdtempSync(join(tmpdir(), "orvane-settings-"));
const homes: Record<string, string> = {};
for (const name of ["data", "config", "cache"]) {
  const dir = join(home, name);
  mkdirSync(dir, { recursive: true });
  homes[`XDG_${name.toUpperCase()}_HOME`] = dir;
}
const autostartEntry = join(homes.XDG_CONFIG_HOME!, "autostart", "com.vantrel.orvane.desktop");

const switchState = (page: Session, id: string) =>
  page.execute<string | null>(
    "return document.getElementById(arguments[0])?.getAttribute('aria-checked') ?? null;",
    [id],
  );

describe("settings on the desktop", () => {
  // Declared first, so that it runs once the program has stopped.
  afterAll(() => removeHome(home));
  const program = useProgram(homes);
  let page: Session;
  let pid: number;
  const mainState = () => windowsOf(pid).get("main")?.state ?? [];

  async function openDockPane() {
    await mainPageReady(page);
    await click(page, "aside nav button", "Paramètres");
    await click(page, "[role=dialog] nav button", "Système");
    await click(page, "[role=dialog] nav button", "Barre des tâches et démarrage");
  }

  beforeAll(async () => {
    page = program.page;
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
    pid = programPid(program.driver.process.pid);
    await openDockPane();
  });

  it("“Afficher dans la barre des tâches” takes the main window out of the task bar and back", async () => {
    await waitFor("the main window", () => (windowsOf(pid).has("main") ? true : undefined));
    expect(mainState()).not.toContain(SKIP_TASKBAR);
    expect(await switchState(page, "settings-show-in-dock")).toBe("true");

    await click(page, "#settings-show-in-dock");
    await waitFor("skip-taskbar set", () =>
      mainState().includes(SKIP_TASKBAR) ? true : undefined,
    );

    await click(page, "#settings-show-in-dock");
    await waitFor("skip-taskbar cleared", () =>
      mainState().includes(SKIP_TASKBAR) ? undefined : true,
    );
    expect(await switchState(page, "settings-show-in-dock")).toBe("true");
  });

  it("the start-at-login row writes and removes the autostart entry", async () => {
    expect(existsSync(autostartEntry)).toBe(false);
    await click(page, "#settings-launch-at-startup");
    await waitFor("the autostart entry", () => (existsSync(autostartEntry) ? true : undefined));
    expect(await switchState(page, "settings-launch-at-startup")).toBe("true");

    await click(page, "#settings-launch-at-startup");
    await waitFor("no autostart entry", () => (existsSync(autostartEntry) ? undefined : true));
  });

  it("a start applies the stored task-bar choice and reads start at login back from the system", async () => {
    expect(mainState()).not.toContain(SKIP_TASKBAR);
    // Chosen in an earlier run, and start at login switched on outside the program meanwhile.
    await page.execute(
      `const record = JSON.parse(localStorage.getItem("orvane-settings"));
       record.state.showInDock = false;
       record.state.launchAtStartup = false;
       localStorage.setItem("orvane-settings", JSON.stringify(record));`,
    );
    mkdirSync(join(homes.XDG_CONFIG_HOME!, "autostart"), { recursive: true });
    writeFileSync(autostartEntry, "[Desktop Entry]\nType=Application\nExec=vantrel-orvane\n");
    await page.execute("location.reload();");
    await waitFor("skip-taskbar set at start", () =>
      mainState().includes(SKIP_TASKBAR) ? true : undefined,
    );
    await openDockPane();
    await waitFor("the rows", async () =>
      (await switchState(page, "settings-launch-at-startup")) === "true" ? true : undefined,
    );
    expect(await switchState(page, "settings-show-in-dock")).toBe("false");
  });
});
