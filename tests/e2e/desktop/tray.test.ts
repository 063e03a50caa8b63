import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startApp, waitFor, type Process } from "../../../scripts/harness/app";
import {
  clickMenu,
  menuOf,
  secondaryActivate,
  trayItemOf,
  type TrayItem,
} from "../../../scripts/harness/dbus";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { windowsOf } from "../../../scripts/harness/x11";
import { useProgram } from "./support";

// The tray icon as a tray host sees it on the session bus, and what its menu does.
describe("the tray icon", () => {
  let app: Process;
  let item: TrayItem;

  beforeAll(async () => {
    app = startApp();
    await app.waitForOutput("Vantrel Orvane démarré avec succès");
    item = await waitFor("the tray icon on the bus", () => trayItemOf(app.pid));
  });

  afterAll(async () => {
    await app?.stop();
  });

  const mainMapped = () => windowsOf(app.pid).get("main")?.mapped;
  const entry = (label: string) => menuOf(item).find((e) => e.label === label)!;

  // The window manager's close (openbox binds Alt+F4), as a user would.
  const closeMain = async () => {
    const main = windowsOf(app.pid).get("main")!;
    execFileSync("xdotool", [
      "windowactivate",
      "--sync",
      main.id,
      "key",
      "--clearmodifiers",
      "alt+F4",
    ]);
    await waitFor("main hidden", () => (mainMapped() === false ? true : undefined));
  };

  it("is titled Vantrel Orvane and shows the 32 × 32 window icon", () => {
    expect(item.properties.Title).toBe("Vantrel Orvane");
    const png = readFileSync(
      join(item.properties.IconThemePath, `${item.properties.IconName}.png`),
    );
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([32, 32]);
  });

  it("lists its four entries in order, the line greyed", () => {
    expect(menuOf(item).map(({ label, enabled }) => ({ label, enabled }))).toEqual([
      { label: "Afficher", enabled: true },
      { label: "Démarrer la dictée", enabled: true },
      { label: "─────────", enabled: false },
      { label: "Quitter", enabled: true },
    ]);
  });

  it("keeps running when main is closed, and brings it back with Afficher or a middle click", async () => {
    await waitFor("main shown", () => (mainMapped() ? true : undefined));
    await closeMain();
    expect(app.running).toBe(true);
    clickMenu(item, entry("Afficher").id);
    await waitFor("main shown again", () => (mainMapped() ? true : undefined));

    await closeMain();
    secondaryActivate(item);
    await waitFor("main shown by the middle click", () => (mainMapped() ? true : undefined));
  });

  it("does nothing for the greyed line, and ends with status 0 on Quitter", async () => {
    clickMenu(item, entry("─────────").id);
    await new Promise((r) => setTimeout(r, 300));
    expect(app.running).toBe(true);
    try {
      clickMenu(item, entry("Quitter").id);
    } catch (error) {
      // The program ends at once, and may be gone before the bus has sent its reply.
      expect(String(error)).toContain("NoReply");
    }
    expect(await app.exited).toEqual({ code: 0, signal: null });
  });
});

describe("Démarrer la dictée", () => {
  const program = useProgram();

  it("sends tray-toggle-recording, without payload, to the main page", async () => {
    const app = processTree(program.driver.process.pid).find((pid) => commandName(pid) === "main")!;
    const item = await waitFor("the tray icon on the bus", () => trayItemOf(app));
    await program.page.execute(
      `window.__toggles = [];
       window.__ORVANE__.listen("tray-toggle-recording", (e) => window.__toggles.push({ event: e.event, payload: e.payload }));`,
    );
    clickMenu(item, menuOf(item).find((e) => e.label === "Démarrer la dictée")!.id);
    const received = await waitFor("the toggle in the page", async () => {
      const toggles = await program.page.execute<unknown[]>("return window.__toggles;");
      return toggles.length ? toggles : undefined;
    });
    expect(received).toEqual([{ event: "tray-toggle-recording", payload: null }]);
  });
});
