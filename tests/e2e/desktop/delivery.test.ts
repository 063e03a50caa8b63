import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { appBinary, Process, repoRoot, waitFor } from "../../../scripts/harness/app";
import { clickMenu, menuOf, trayItemOf } from "../../../scripts/harness/dbus";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { Driver, invoke } from "../../../scripts/harness/webdriver";
import { entryText, ownClipboard, programEnd } from "./dictation-support";
import { useProgram } from "./support";

// The GTK test window of the native tests, as the other application. Its fields must be seen
// on the accessibility bus, which the private desktop's NO_AT_BRIDGE=1 would hide.
const testWindowBinary = resolve(appBinary, "../../tests/test_window/orvane-test-window");
const clipboardManagerBinary = resolve(
  appBinary,
  "../../tests/clipboard_manager/orvane-test-clipboard-manager",
);

function startTestWindow(): Process {
  return new Process(testWindowBinary, [], { NO_AT_BRIDGE: "0" });
}

function clipboard(): string {
  return execFileSync("xclip", ["-selection", "clipboard", "-o"], { encoding: "utf8" });
}

// For a wait: undefined until the clipboard reads `text` (nobody may own it meanwhile).
function clipboardReads(text: string): true | undefined {
  try {
    return clipboard() === text ? true : undefined;
  } catch {
    return undefined;
  }
}

describe("text delivery through the bridge", () => {
  const program = useProgram();
  let window: Process;

  beforeAll(async () => {
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await window?.stop();
  });

  it("answers that the accessibility registry is there", async () => {
    expect(await invoke(program.page, "accessibility_permission_granted")).toEqual({ ok: true, value: true });
  });

  it("fills the focused entry of another application", async () => {
    window = startTestWindow();
    await window.waitForOutput('{"event":"ready"}');
    const text = "Élève à 37,5 °C — « œdème »";
    expect(await invoke(program.page, "inject_text", { text })).toEqual({ ok: true, value: null });
    await waitFor("the text in the entry", () => (entryText(window) === text ? true : undefined), 10_000);
  });
});

describe("text delivery without a session bus", () => {
  // A socket that does not exist: no bus, and none autolaunched either.
  const program = useProgram({ DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/orvane-bus" });

  beforeAll(async () => {
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  it("answers no permission and leaves the clipboard alone", async () => {
    ownClipboard("ancien");
    expect(await invoke(program.page, "accessibility_permission_granted")).toEqual({ ok: true, value: false });
    expect(await invoke(program.page, "inject_text", { text: "Bonjour" })).toEqual({
      ok: false,
      error: "ACCESSIBILITY_DENIED",
    });
    expect(clipboard()).toBe("ancien");
  });
});

describe("quitting with a clipboard manager running", () => {
  // What the clipboard's exit step may take at most; the rest is the way to the quit and out.
  const exitStepsBoundMs = 1_000;
  const slackMs = 1_500;

  // The tray's Quitter, as a user would (the page may not call plugin:process|exit): when it
  // was asked, in milliseconds since the epoch.
  const quit = async (driver: Driver): Promise<number> => {
    const app = processTree(driver.process.pid).find((pid) => commandName(pid) === "main")!;
    const item = await waitFor("the tray icon on the bus", () => trayItemOf(app));
    const entry = menuOf(item).find((e) => e.label === "Quitter")!;
    const asked = Date.now();
    try {
      clickMenu(item, entry.id);
    } catch (error) {
      // The program may be gone before the bus has sent its reply.
      expect(String(error)).toContain("NoReply");
    }
    return asked;
  };

  it(
    'keeps the restored "ancien" readable after Quitter, with status 0 within the steps\' bound',
    async () => {
      const dir = mkdtempSync(join(tmpdir(), "orvane-quit-"));
      const record = join(dir, "exit");
      writeFileSync(join(dir, "ancien"), "ancien");
      const manager = new Process(clipboardManagerBinary, []);
      // In the foreground, xclip ends once another client takes the clipboard.
      const previous = new Process("xclip", [
        "-quiet",
        "-selection",
        "clipboard",
        "-i",
        join(dir, "ancien"),
      ]);
      let driver: Driver | undefined;
      let window: Process | undefined;
      try {
        await manager.waitForOutput('{"event":"ready"}');
        await waitFor("ancien on the clipboard", () => clipboardReads("ancien"));
        driver = await Driver.start(
          [],
          { ORVANE_RECORDED_PROGRAM: appBinary, ORVANE_EXIT_RECORD: record },
          resolve(repoRoot, "scripts/harness/record-exit.sh"),
        );
        await driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
        window = startTestWindow();
        await window.waitForOutput('{"event":"ready"}');
        expect(await invoke(driver.session, "inject_text", { text: "Bonjour" })).toEqual({
          ok: true,
          value: null,
        });
        await waitFor("the text in the entry", () =>
          entryText(window!) === "Bonjour" ? true : undefined,
        );
        // The program took the clipboard for the paste and gave "ancien" back as its own.
        await waitFor("xclip to lose the clipboard", () => (previous.running ? undefined : true));
        await waitFor("ancien restored", () => clipboardReads("ancien"));
        expect(manager.stdout).not.toContain("saved");

        const asked = await quit(driver);
        const [status, ended] = await programEnd(record);
        expect(status).toBe(0);
        expect(ended - asked).toBeLessThanOrEqual(exitStepsBoundMs + slackMs);
        expect(manager.stdout).toContain('{"event":"saved"}');
        await manager.waitForOutput('{"event":"adopted"}', 5_000);
        expect(clipboard()).toBe("ancien");
      } finally {
        await window?.stop();
        await driver?.stop();
        await previous.stop();
        await manager.stop();
        rmSync(dir, { recursive: true, force: true });
      }
    },
  );
});
