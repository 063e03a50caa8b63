import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { appBinary, Process, waitFor } from "../../../scripts/harness/app";
import { invoke } from "../../../scripts/harness/webdriver";
import { useProgram } from "./support";

// The GTK test window of the native tests, as the other application. Its fields must be seen
// on the accessibility bus, which the private desktop's NO_AT_BRIDGE=1 would hide.
const testWindowBinary = resolve(appBinary, "../../tests/test_window/orvane-test-window");

function startTestWindow(): Process {
  return new Process(testWindowBinary, [], { NO_AT_BRIDGE: "0" });
}

function entryText(window: Process): string | undefined {
  let text: string | undefined;
  for (const line of window.stdout.split("\n")) {
    if (!line.startsWith("{")) continue;
    const event = JSON.parse(line) as { event: string; widget?: string; text?: string };
    if (event.event === "changed" && event.widget === "entry") text = event.text;
  }
  return text;
}

function clipboard(): string {
  return execFileSync("xclip", ["-selection", "clipboard", "-o"], { encoding: "utf8" });
}

function ownClipboard(text: string): void {
  // xclip stays behind to serve the text: its output must not hold the call up.
  execFileSync("xclip", ["-selection", "clipboard", "-i"], { input: text, stdio: ["pipe", "ignore", "ignore"] });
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
