// The computer's sound for teleconsultations on the private sound server: the permission check,
// a native capture that hears what plays on the default output while the ducking leaves that
// output alone, and our page's notifications on the session bus.
import { execFileSync, spawn } from "node:child_process";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { Process, repoRoot } from "../../../scripts/harness/app";
import {
  pactl,
  sinkPercents,
  startTestPulse,
  TEST_SINK,
  type TestPulse,
} from "../../../scripts/harness/pulse";
import { AttachedDriver, invoke, type Session } from "../../../scripts/harness/webdriver";
import { loadShellClient, withClient } from "./shell-client-page";
import { startedProgram } from "./support";

const fakeNotifications = resolve(
  process.env.ORVANE_BUILD ?? resolve(repoRoot, "build"),
  "tests/native/orvane-fake-notifications",
);

interface Level {
  sysLevel: number;
}

async function timedPermission(page: Session): Promise<{ answer: unknown; ms: number }> {
  const asked = Date.now();
  const answer = await invoke(page, "request_system_audio_permission");
  return { answer, ms: Date.now() - asked };
}

describe("the computer's sound on the sound server", () => {
  let pulse: TestPulse;
  let tone: string;

  beforeAll(() => {
    pulse = startTestPulse();
    tone = join(pulse.dir, "tone.wav");
    execFileSync("sox", [
      "-n",
      "-r",
      "48000",
      "-c",
      "2",
      tone,
      "synth",
      "30",
      "sine",
      "440",
      "vol",
      "0.5",
    ]);
    pactl("set-sink-volume", TEST_SINK, "60%");
  });
  afterAll(() => pulse?.stop());

  it("answers the permission check true with the sound server up", async () => {
    const { driver, page } = await startedProgram();
    try {
      const { answer } = await timedPermission(page);
      expect(answer).toEqual({ ok: true, value: true });
    } finally {
      await driver.stop();
    }
  });

  it("answers false within 8 s without a sound server", async () => {
    const { driver, page } = await startedProgram({
      PULSE_SERVER: `unix:${join(pulse.dir, "none")}`,
    });
    try {
      const { answer, ms } = await timedPermission(page);
      expect(answer).toEqual({ ok: true, value: false });
      expect(ms).toBeLessThan(8_000);
    } finally {
      await driver.stop();
    }
  });

  it("hears a tone on the default output in the capture's levels, the output left as it was", async () => {
    const { driver, page } = await startedProgram();
    let player: ReturnType<typeof spawn> | undefined;
    try {
      await loadShellClient(page);
      const listening = await withClient(
        page,
        `window.__levels = []; await client.listen("native-audio-level", (e) => window.__levels.push(e.payload));`,
      );
      expect(listening.ok).toBe(true);
      expect(
        await invoke(page, "start_native_capture", {
          deviceName: null,
          captureSystemAudio: true,
        }),
      ).toEqual({ ok: true, value: null });
      const levels = () => page.execute<Level[]>("return window.__levels;");
      const duck = () => invoke(page, "apply_system_audio_ducking", { mode: "duck" });
      const waitLevels = async (atLeast: number) => {
        const deadline = Date.now() + 10_000;
        while ((await levels()).length < atLeast && Date.now() < deadline)
          await new Promise((r) => setTimeout(r, 100));
        return levels();
      };
      const before = await waitLevels(5);
      expect(before.length).toBeGreaterThanOrEqual(5);
      expect(Math.max(...before.map((l) => l.sysLevel))).toBe(0);

      player = spawn("paplay", ["-d", TEST_SINK, tone], { stdio: "ignore" });
      const deadline = Date.now() + 10_000;
      let heard = 0;
      while (heard <= 0 && Date.now() < deadline) {
        heard = Math.max(...(await levels()).map((l) => l.sysLevel));
        await new Promise((r) => setTimeout(r, 100));
      }
      expect(heard).toBeGreaterThan(0);

      // The recording is taken after the output's volume: a dictation's ducking changes nothing.
      expect(await duck()).toEqual({ ok: true, value: null });
      expect(sinkPercents()).toEqual([60, 60]);
      expect(driver.program.stdout + driver.program.stderr).not.toContain("native-audio-warning");
      expect(await invoke(page, "stop_native_capture")).toEqual({
        ok: true,
        value: null,
      });

      // Without the computer's sound, the dictation lowers the output again.
      expect(await duck()).toEqual({ ok: true, value: null });
      expect(sinkPercents()).toEqual([20, 20]);
      expect(await invoke(page, "restore_system_audio")).toEqual({
        ok: true,
        value: null,
      });
      expect(sinkPercents()).toEqual([60, 60]);
    } finally {
      player?.kill();
      await driver.stop();
    }
  });

  it("shows our page's notification through org.freedesktop.Notifications with the application's name", async () => {
    const server = new Process(fakeNotifications, []);
    const monitor = new Process("dbus-monitor", [
      "--session",
      "interface='org.freedesktop.Notifications',member='Notify'",
    ]);
    let driver: AttachedDriver | undefined;
    try {
      await server.waitForOutput("ready");
      await monitor.waitForOutput("NameAcquired");
      const app = await startedProgram();
      driver = app.driver;
      // Granted from the start: the finished consultation notifies without a user gesture.
      expect(await app.page.execute<string>("return Notification.permission;")).toBe("granted");
      await app.page.execute(
        `new Notification("Téléconsultation", { body: "Observation livrée dans le document" });`,
      );
      await monitor.waitForOutput("Observation livrée dans le document", 10_000);
      const calls = monitor.stdout.split("method call").filter((c) => c.includes("member=Notify"));
      expect(calls).toHaveLength(1);
      expect(calls[0]).toContain('string "Vantrel Orvane"');
      expect(calls[0]).toContain('string "Téléconsultation"');
    } finally {
      await driver?.stop();
      await monitor.stop();
      await server.stop();
    }
  });
});
