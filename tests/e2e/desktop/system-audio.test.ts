import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { clickMenu, menuOf, trayItemOf } from "../../../scripts/harness/dbus";
import {
  pactl,
  sinkMute,
  sinkPercents,
  startTestPulse,
  TEST_SINK,
  type TestPulse,
} from "../../../scripts/harness/pulse";
import { type AttachedDriver, invoke } from "../../../scripts/harness/webdriver";
import { startedProgram } from "./support";

// The sound output lowered during a dictation, and put back however the program ends.
describe("system sound ducking on the sound server", () => {
  let pulse: TestPulse;

  beforeAll(() => {
    pulse = startTestPulse();
  });
  afterAll(() => pulse?.stop());
  beforeEach(() => {
    pactl("set-sink-volume", TEST_SINK, "60%");
    pactl("set-sink-mute", TEST_SINK, "0");
  });

  it("ducks and restores through the commands, in the order they were sent", async () => {
    const { driver, page } = await startedProgram();
    try {
      expect(driver.program.stdout + driver.program.stderr).toContain(
        "preventsActivation posé (classe conservée)",
      );
      expect(await invoke(page, "apply_system_audio_ducking", { mode: "duck" })).toEqual({
        ok: true,
        value: null,
      });
      expect(sinkPercents()).toEqual([20, 20]);
      expect(await invoke(page, "restore_system_audio")).toEqual({
        ok: true,
        value: null,
      });
      expect(sinkPercents()).toEqual([60, 60]);
      expect(sinkMute()).toBe("Mute: no");

      // A stop and a new start sent back to back, then the last stop.
      await invoke(page, "apply_system_audio_ducking", { mode: "duck" });
      const answers = await page.executeAsync<unknown[]>(
        `const done = arguments[0];
         const o = window.__ORVANE__;
         Promise.all([o.invoke("restore_system_audio"),
                      o.invoke("apply_system_audio_ducking", { mode: "duck" }),
                      o.invoke("restore_system_audio")]).then(done, (e) => done(["error", e]));`,
      );
      expect(answers).toEqual([null, null, null]);
      expect(sinkPercents()).toEqual([60, 60]);

      expect(await invoke(page, "apply_system_audio_ducking", { mode: " duck" })).toEqual({
        ok: true,
        value: null,
      });
      expect((await invoke(page, "apply_system_audio_ducking", {})).ok).toBe(false);
      expect(sinkPercents()).toEqual([60, 60]);
    } finally {
      await driver.stop();
    }
  });

  const endings: [string, (driver: AttachedDriver) => Promise<void>][] = [
    [
      "Quitter on the tray",
      async (driver) => {
        const item = await waitFor("the tray icon", () => trayItemOf(driver.program.pid));
        try {
          clickMenu(item, menuOf(item).find((e) => e.label === "Quitter")!.id);
        } catch (error) {
          expect(String(error)).toContain("NoReply"); // gone before the bus replied
        }
      },
    ],
    ["SIGTERM", async (driver) => void driver.program.child.kill("SIGTERM")],
    ["SIGINT", async (driver) => void driver.program.child.kill("SIGINT")],
    ["SIGHUP", async (driver) => void driver.program.child.kill("SIGHUP")],
  ];

  it.each(endings)("puts the volume back after %s while ducked, exiting with 0", async (_, end) => {
    const { driver, page } = await startedProgram();
    try {
      expect((await invoke(page, "apply_system_audio_ducking", { mode: "duck" })).ok).toBe(true);
      expect(sinkPercents()).toEqual([20, 20]);
      await end(driver);
      expect(await driver.program.exited).toEqual({ code: 0, signal: null });
      expect(sinkPercents()).toEqual([60, 60]);
      expect(sinkMute()).toBe("Mute: no");
    } finally {
      await driver.stop();
    }
  });
});
