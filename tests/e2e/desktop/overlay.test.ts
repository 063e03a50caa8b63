import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { appBinary, Process, waitFor } from "../../../scripts/harness/app";
import { invoke, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import { programPid, useProgram } from "./support";

// The GTK test window of the native tests, as the application in use.
const testWindowBinary = resolve(appBinary, "../../tests/test_window/orvane-test-window");

const x11 = (command: string, ...args: string[]) =>
  execFileSync(command, args, { encoding: "utf8" });

const activeWindow = () =>
  /window id # (0x[0-9a-f]+)/.exec(x11("xprop", "-root", "_NET_ACTIVE_WINDOW"))?.[1];

function origin(id: string): { x: number; y: number } {
  const info = x11("xwininfo", "-id", id);
  return {
    x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(info)?.[1]),
    y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(info)?.[1]),
  };
}

/** Sets `overlayAlwaysVisible` in the settings record, as another window writing it would. */
const setAlwaysVisible = (session: Session, on: boolean) =>
  session.execute(
    `const key = "orvane-settings";
     const record = JSON.parse(localStorage.getItem(key) ?? '{"state":{},"version":15}');
     record.state.overlayAlwaysVisible = arguments[0];
     localStorage.setItem(key, JSON.stringify(record));`,
    [on],
  );

describe("the overlay on the desktop", () => {
  const program = useProgram();
  let page: Session;
  let testWindow: Process | undefined;
  const handles = new Map<string, string>();

  beforeAll(async () => {
    page = program.page;
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
    await waitFor("the three pages", async () => {
      for (const handle of await page.windowHandles()) {
        await page.switchToWindow(handle);
        const search = await page.execute<string>("return location.search;");
        handles.set(new URLSearchParams(search).get("view") ?? "main", handle);
      }
      return handles.size === 3 ? true : undefined;
    });
  });

  afterAll(async () => {
    await testWindow?.stop();
  });

  const appPid = () => programPid(program.driver.process.pid);

  it("with always visible on, shows the card above a 70 px panel, keeps the focus and lets clicks through", async () => {
    testWindow = new Process(testWindowBinary, []);
    await testWindow.waitForOutput('{"event":"ready"}');
    const inUse = await waitFor("the test window active", () => {
      const active = activeWindow();
      return active && active !== "0x0" ? active : undefined;
    });
    // The application in use doubles as a 70 px bottom panel, and lies under the card's place.
    x11(
      "xprop",
      "-id",
      inUse,
      "-f",
      "_NET_WM_STRUT_PARTIAL",
      "32c",
      "-set",
      "_NET_WM_STRUT_PARTIAL",
      "0,0,0,70,0,0,0,0,0,0,0,1919",
    );
    x11("xdotool", "windowmove", inUse, "720", "640");
    await page.switchToWindow(handles.get("main")!);
    await waitFor("the work area above the panel", async () => {
      const insets = await invoke(page, "screen_work_area_insets");
      return insets.ok && (insets.value as { bottom: number }).bottom === 70 ? true : undefined;
    });

    // Written from the overlay's page: the main window follows the record through the storage
    // event and synchronises the overlay.
    await page.switchToWindow(handles.get("overlay")!);
    await setAlwaysVisible(page, true);
    const shown = await waitFor("the overlay mapped", () => {
      const w = windowsOf(appPid()).get("overlay");
      return w?.mapped ? w : undefined;
    });
    expect(shown).toMatchObject({ width: 260, height: 64 });
    // Centred, 24 px above the work area's bottom: 1080 - 70 - 24 - 64.
    await waitFor("the overlay in place", () => {
      const at = origin(shown.id);
      return at.x === 830 && at.y === 922 ? at : undefined;
    });
    expect(activeWindow()).toBe(inUse);

    // The card's centre: the press goes to the window below, which keeps the focus.
    x11("xdotool", "mousemove", "960", "954", "click", "1");
    await testWindow.waitForOutput('{"event":"click","x":960,"y":954}', 5_000);
    expect(activeWindow()).toBe(inUse);
  });

  it("with always visible off, leaves it unmapped at idle", async () => {
    await page.switchToWindow(handles.get("overlay")!);
    await setAlwaysVisible(page, false);
    await waitFor("the overlay unmapped", () =>
      windowsOf(appPid()).get("overlay")?.mapped === false ? true : undefined,
    );
  });
});
