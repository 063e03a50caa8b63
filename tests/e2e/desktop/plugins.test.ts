// The shell's modules and plugins, driven from the pages through the web UI's client library.
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import { loadShellClient, withClient } from "./shell-client-page";
import { activateTestWindow, mainPageReady, startTestWindow } from "./dictation-support";
import { programPid } from "./support";

// A stand-in for the desktop's default handler, first in PATH: it records what it is asked
// to open, one argument a line.
const handlerDir = mkdtempSync(join(tmpdir(), "orvane-xdg-open-"));
const openedLog = join(handlerDir, "opened.log");
writeFileSync(
  join(handlerDir, "xdg-open"),
  `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >> '${openedLog}'; done\n`,
);
chmodSync(join(handlerDir, "xdg-open"), 0o755);
process.env.PATH = `${handlerDir}:${process.env.PATH}`;
const opened = () =>
  existsSync(openedLog) ? readFileSync(openedLog, "utf8").split("\n").filter(Boolean) : [];

const autostartEntry = () =>
  join(process.env.XDG_CONFIG_HOME ?? "", "autostart", "com.vantrel.orvane.desktop");

async function startProgram(): Promise<Driver> {
  const driver = await Driver.start();
  await driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  return driver;
}

// The page of the window `label`, with the client library loaded.
async function pageOf(page: Session, label: string): Promise<string> {
  for (const handle of await page.windowHandles()) {
    await page.switchToWindow(handle);
    const view = await page.execute<string | null>(
      "return new URLSearchParams(location.search).get('view');",
    );
    if ((view ?? "main") === label) {
      await loadShellClient(page);
      return handle;
    }
  }
  throw new Error(`no page for the window ${label}`);
}

function xdotool(...args: string[]): void {
  execFileSync("xdotool", args, { stdio: "ignore" });
}

describe("the shell's modules and plugins from the pages", () => {
  let driver: Driver;
  let page: Session;
  let main: string;
  let overlay: string;

  beforeAll(async () => {
    driver = await startProgram();
    page = driver.session;
    overlay = await pageOf(page, "overlay");
    main = await pageOf(page, "main");
    // The main page's services start after its first paint and put the overlay in its idle
    // place; on a busy machine that came in the middle of the tests' own moves.
    await mainPageReady(page);
  });

  afterAll(async () => {
    await driver?.stop();
    rmSync(handlerDir, { recursive: true, force: true });
  });

  it("carries an event emitted by the main page to the overlay page", async () => {
    await page.switchToWindow(overlay);
    const listening = await withClient(
      page,
      `window.__heard = [];
       await client.listen("orvane:e2e-ping", (e) => window.__heard.push(e.payload));`,
    );
    expect(listening.ok).toBe(true);

    await page.switchToWindow(main);
    expect((await withClient(page, `await client.emit("orvane:e2e-ping", { n: 1 });`)).ok).toBe(
      true,
    );
    // An emit to a window that does not exist changes nothing.
    expect(
      await withClient(page, `await client.emitTo("settings", "orvane:e2e-ping", { n: 2 });`),
    ).toEqual({
      ok: false,
      error: "Fenêtre « settings » inconnue",
    });
    expect(
      (await withClient(page, `await client.emitTo("overlay", "orvane:e2e-ping", { n: 3 });`)).ok,
    ).toBe(true);

    await page.switchToWindow(overlay);
    const heard = await waitFor("the overlay to hear both events", async () => {
      const got = await page.execute<unknown[]>("return window.__heard;");
      return got.length >= 2 ? got : undefined;
    });
    expect(heard).toEqual([{ n: 1 }, { n: 3 }]);
  });

  it("shows, moves and resizes the overlay from the page", async () => {
    await page.switchToWindow(main);
    const moved = await withClient(
      page,
      `const overlay = await client.Window.getByLabel("overlay");
       await overlay.setSize(new client.LogicalSize(400, 120));
       await overlay.setPosition(new client.LogicalPosition(150, 220));
       await overlay.show();
       const monitor = await overlay.currentMonitor();
       return { scale: await overlay.scaleFactor(), width: monitor.size.width, height: monitor.size.height };`,
    );
    expect(moved).toEqual({
      ok: true,
      value: { scale: 1, width: 1920, height: 1080 },
    });

    const shown = await waitFor("the overlay mapped at its new size", () => {
      const w = windowsOf(appPid()).get("overlay");
      return w?.mapped && w.width === 400 && w.height === 120 ? w : undefined;
    });
    const info = execFileSync("xwininfo", ["-id", shown.id], {
      encoding: "utf8",
    });
    expect(Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)?.[1])).toBe(150);
    expect(Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)?.[1])).toBe(220);

    const size = await withClient(
      page,
      `const size = await (await client.Window.getByLabel("overlay")).innerSize();
       return [size.width, size.height];`,
    );
    expect(size).toEqual({ ok: true, value: [400, 120] });

    // The floating behaviour, as the window manager records it.
    const states = async (onTop: boolean) => {
      await withClient(
        page,
        `const overlay = new client.Window("overlay");
         await overlay.setAlwaysOnTop(args[0]);
         await overlay.setVisibleOnAllWorkspaces(args[0]);`,
        [onTop],
      );
      // On every desktop: _NET_WM_DESKTOP is 0xFFFFFFFF.
      return waitFor("the window manager's state", () => {
        const w = windowsOf(appPid()).get("overlay");
        const above = w?.state.includes("_NET_WM_STATE_ABOVE");
        return above === onTop && (w?.desktop === 0xffffffff) === onTop ? w : undefined;
      });
    };
    await states(false);
    await states(true);

    expect((await withClient(page, `await new client.Window("overlay").hide();`)).ok).toBe(true);
    await waitFor("the overlay hidden", () =>
      windowsOf(appPid()).get("overlay")?.mapped === false ? true : undefined,
    );
  });

  // The overlay takes the focus when asked; the widget never does (it is pinned without activation).
  it("tells each page when its own window gains or loses the focus", async () => {
    await page.switchToWindow(main);
    // Another application takes the focus: the floating windows are no test of it, since the
    // widget never takes the focus and the overlay follows the dictation's state.
    const listening = await withClient(
      page,
      `window.__focus = [];
       await client.getCurrentWindow().onFocusChanged((e) => window.__focus.push(e.payload));`,
    );
    expect(listening.ok).toBe(true);
    const focusReaches = async (focused: boolean) => {
      await waitFor(`the focus event ${focused}`, async () =>
        (await page.execute<boolean[]>("return window.__focus;")).at(-1) === focused
          ? true
          : undefined,
      );
      const asked = await withClient(page, `return await client.getCurrentWindow().isFocused();`);
      expect(asked).toEqual({ ok: true, value: focused });
    };
    const other = await startTestWindow();
    try {
      await activateTestWindow();
      await focusReaches(false);
      await withClient(page, `await client.getCurrentWindow().setFocus();`);
      await focusReaches(true);
    } finally {
      await other.stop();
    }
  });

  it("refuses window commands that are not granted, and unknown windows", async () => {
    await page.switchToWindow(main);
    expect(await withClient(page, `return await client.invoke("plugin:app|version");`)).toEqual({
      ok: true,
      value: "0.3.0",
    });
    expect(
      await withClient(page, `await client.invoke("plugin:window|set_title", { title: "x" });`),
    ).toEqual({
      ok: false,
      error: "Command plugin:window|set_title not allowed by ACL",
    });
    expect(await withClient(page, `await new client.Window("settings").show();`)).toEqual({
      ok: false,
      error: "Fenêtre « settings » inconnue",
    });
    // Sizes and positions that X cannot hold are refused, not wrapped.
    for (const call of [
      `setSize(new client.LogicalSize(1e9, 120))`,
      `setPosition(new client.PhysicalPosition(0, -40000))`,
    ]) {
      const refused = await withClient(page, `await new client.Window("overlay").${call};`);
      expect(refused.ok).toBe(false);
      expect(refused.error).toMatch(
        /^invalid args `value` for command `set_(size|position)`: .*32767/,
      );
    }
    // A size or position without one of its numbers is refused, and the program lives on.
    for (const [command, value, names] of [
      ["set_size", { Logical: { width: 5 } }, `"width", "height"`],
      ["set_position", { Physical: { y: 5 } }, `"x", "y"`],
    ] as const) {
      expect(
        await withClient(page, `await client.invoke(args[0], { label: "overlay", value: args[1] });`, [
          `plugin:window|${command}`,
          value,
        ]),
      ).toEqual({
        ok: false,
        error: `invalid args \`value\` for command \`${command}\`: expected {"Logical" | "Physical": {${names}}}`,
      });
    }
    expect((await withClient(page, `return await client.invoke("get_platform");`)).value).toBe("linux");
  });

  it("opens only web, mail and phone addresses", async () => {
    await page.switchToWindow(main);
    expect(
      (
        await withClient(
          page,
          `await client.shell.open("https://portail.vantrel.example/connexion?x=1 2");`,
        )
      ).ok,
    ).toBe(true);
    await waitFor("the handler to run", () => (opened().length ? true : undefined));
    expect(opened()).toEqual(["https://portail.vantrel.example/connexion?x=1 2"]);

    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "x-custom:open"]) {
      const answer = await withClient(page, `await client.shell.open(args[0]);`, [url]);
      expect(answer.ok).toBe(false);
      expect(answer.error).toBe(
        `Adresse refusée : seules les adresses http, https, mailto et tel peuvent être ouvertes (« ${url} »)`,
      );
    }
  });

  it("sends a click on a link that opens a new window to the default handler", async () => {
    await page.switchToWindow(main);
    const address = await page.url();
    await page.execute(
      `for (const [id, href] of [["web", "mailto:secretariat@cabinet.example"], ["local", "file:///etc/passwd"]]) {
         const a = document.createElement("a");
         a.id = "e2e-" + id; a.href = href; a.target = "_blank"; a.textContent = id;
         document.body.appendChild(a);
       }
       document.getElementById("e2e-local").click();
       document.getElementById("e2e-web").click();`,
    );
    await waitFor("the link to be opened", () =>
      opened().includes("mailto:secretariat@cabinet.example") ? true : undefined,
    );
    expect(opened()).not.toContain("file:///etc/passwd");
    expect(await page.url()).toBe(address);
  });

  it("sees one press and one release of a global shortcut held down", async () => {
    await page.switchToWindow(main);
    // The main page holds its dictation shortcuts (Control+Alt+D among them) itself.
    const registered = await withClient(
      page,
      `window.__keys = [];
       await client.globalShortcut.register("Control+Alt+J", (e) => window.__keys.push(e.state));`,
    );
    expect(registered.ok).toBe(true);
    xdotool("keydown", "ctrl+alt+j");
    await waitFor("the press", async () =>
      (await page.execute<string[]>("return window.__keys;")).length ? true : undefined,
    );
    await new Promise((r) => setTimeout(r, 1500)); // held past the auto-repeat delay
    xdotool("keyup", "j", "alt", "ctrl");
    await waitFor("the release", async () =>
      (await page.execute<string[]>("return window.__keys;")).includes("Released")
        ? true
        : undefined,
    );
    await new Promise((r) => setTimeout(r, 300));
    expect(await page.execute<string[]>("return window.__keys;")).toEqual(["Pressed", "Released"]);

    const bad = await withClient(
      page,
      `await client.globalShortcut.register("Control+Nope", () => {});`,
    );
    expect(bad).toEqual({
      ok: false,
      error: "Raccourci « Control+Nope » invalide : touche inconnue « Nope »",
    });
    expect(
      (await withClient(page, `await client.globalShortcut.unregister("Control+Alt+J");`)).ok,
    ).toBe(true);
    expect(
      (await withClient(page, `return await client.globalShortcut.isRegistered("Control+Alt+J");`))
        .value,
    ).toBe(false);
  });

  it("turns start at login on and off, read back from the file system", async () => {
    await page.switchToWindow(main);
    expect(existsSync(autostartEntry())).toBe(false);
    expect((await withClient(page, `return await client.autostart.isEnabled();`)).value).toBe(
      false,
    );

    expect((await withClient(page, `await client.autostart.enable();`)).ok).toBe(true);
    expect(readFileSync(autostartEntry(), "utf8")).toMatch(/^Exec=".*vantrel-orvane"$/m);
    expect((await withClient(page, `return await client.autostart.isEnabled();`)).value).toBe(true);

    expect((await withClient(page, `await client.autostart.disable();`)).ok).toBe(true);
    expect(existsSync(autostartEntry())).toBe(false);
    expect((await withClient(page, `return await client.autostart.isEnabled();`)).value).toBe(
      false,
    );
  });

  it("keeps a store value across a restart of the program", async () => {
    await page.switchToWindow(main);
    const saved = await withClient(
      page,
      `const store = await client.Store.load("e2e-store.json");
       await store.set("greeting", { text: "bonjour", n: 2 });
       await store.save();`,
    );
    expect(saved.ok).toBe(true);
    expect(await withClient(page, `await client.Store.load("../outside.json");`)).toEqual({
      ok: false,
      error: "Fichier de stockage refusé : « ../outside.json » doit être un simple nom de fichier",
    });

    await driver.stop();
    driver = await startProgram();
    page = driver.session;
    main = await pageOf(page, "main");
    const read = await withClient(
      page,
      `return await (await client.Store.load("e2e-store.json")).get("greeting");`,
    );
    expect(read).toEqual({ ok: true, value: { text: "bonjour", n: 2 } });
  });

  const appPid = () => programPid(driver.process.pid);
});
