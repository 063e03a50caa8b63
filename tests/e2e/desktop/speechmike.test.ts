// The SpeechMike listener in the real program, on the fake HID facility (no virtual HID device
// can be made here): the program plays a device script and logs every write to the device.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { fakeHidBinary, Process, waitFor } from "../../../scripts/harness/app";
import {
  AttachedDriver,
  invoke,
  type Driver,
  type Session,
} from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import {
  captureThreadRunning,
  mainPageReady,
  ServiceView,
  startDictationProgram,
  startTestService,
  TestMic,
  type TestService,
} from "./dictation-support";
import { programPid, removeHome } from "./support";

const SET_EVENT_MODE = "00 0d 00 00 00 00 00 00 00 00";
const MODEL = "SpeechMike III / Premium (filaire)";
const TRANSCRIPT =
  "Bonjour docteur, le patient présente une toux sèche depuis trois jours, sans fièvre.";
const dir = mkdtempSync(join(tmpdir(), "orvane-hid-"));
let runs = 0;

interface Write {
  ms: number;
  path: string;
  hex: string;
}

function scripted(script: unknown): { env: NodeJS.ProcessEnv; writes: () => Write[] } {
  runs += 1;
  const scriptPath = join(dir, `script-${runs}.json`);
  const logPath = join(dir, `writes-${runs}.log`);
  writeFileSync(scriptPath, JSON.stringify(script));
  return {
    env: { NO_COLOR: "1", ORVANE_FAKE_HID_SCRIPT: scriptPath, ORVANE_FAKE_HID_LOG: logPath },
    writes: () =>
      existsSync(logPath)
        ? readFileSync(logPath, "utf8")
            .split("\n")
            .filter(Boolean)
            .map((line) => {
              const [ms, path, ...bytes] = line.split(" ");
              return { ms: Number(ms), path: path!, hex: bytes.join(" ") };
            })
        : [],
  };
}

const premium = (extra: Record<string, unknown> = {}) => ({
  vendor_id: 0x0911,
  product_id: 0x0c1c,
  product: "SpeechMike",
  collections: [{ path: "/dev/hidraw0", usage_page: 0xffa0, usage: 1 }],
  ...extra,
});
const buttons = (word: number) => [0x80, 0, 0, 0, 0, 0, 0, word & 0xff, word >> 8];

afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe("a SpeechMike III in event mode", () => {
  const run = scripted({
    devices: { mike: premium() },
    events: [
      { at_ms: 0, plug: "mike" },
      { at_ms: 1000, report: { path: "/dev/hidraw0", bytes: buttons(0x0100) } },
      { at_ms: 1200, report: { path: "/dev/hidraw0", bytes: buttons(0) } },
      { at_ms: 30_000, unplug: "mike" },
    ],
  });
  let driver: AttachedDriver;
  let page: Session;

  beforeAll(async () => {
    driver = await AttachedDriver.start(run.env, fakeHidBinary);
    await driver.program.waitForOutput("Vantrel Orvane démarré avec succès");
    page = await waitFor("a session on main", async () => {
      const session = await driver.connect();
      const info = await invoke(session, "get_app_info");
      return info.ok ? session : undefined;
    });
  });

  afterAll(async () => {
    await driver?.stop();
  });

  it("starts the listener thread before the start-up line", () => {
    const log = driver.program.stdout;
    const thread = log.indexOf("SpeechMike : thread d'écoute HID démarré");
    expect(thread).toBeGreaterThan(-1);
    expect(thread).toBeLessThan(log.indexOf("Vantrel Orvane démarré avec succès"));
  });

  it("publishes the connection and writes SET_EVENT_MODE first", async () => {
    await waitFor("connected", async () => {
      const answer = await invoke(page, "speechmike_get_status");
      return (answer.value as { connected?: boolean } | undefined)?.connected ? answer : undefined;
    });
    // As the page receives it: the driver's own transport does not keep the key order.
    const text = await page.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.__ORVANE__.invoke("speechmike_get_status").then((v) => done(JSON.stringify(v)));`,
      [],
    );
    expect(text).toBe(
      '{"connected":true,"status":"connected","vendorId":2321,"productId":3100,' +
        '"model":"SpeechMike III / Premium (filaire)","message":null}',
    );
    expect(run.writes()[0]).toMatchObject({ path: "/dev/hidraw0", hex: SET_EVENT_MODE });
  });

  it("writes queued reports with report id 0 and refuses bytes above 255", async () => {
    expect(
      await invoke(page, "speechmike_set_led", { report: [2, 0, 0, 0, 0, 0, 12, 0, 0] }),
    ).toEqual({ ok: true, value: null });
    await waitFor("the LED write", () =>
      run.writes().some((w) => w.hex === "00 02 00 00 00 00 00 0c 00 00") ? true : undefined,
    );
    const refused = await invoke(page, "speechmike_write_report", { report: [256] });
    expect(refused.ok).toBe(false);
    expect(String(refused.error)).toContain("report");
  });

  it("counts the reports read and shows the collection in the diagnostics", async () => {
    const diagnostics = await waitFor("two reports", async () => {
      const d = (await invoke(page, "speechmike_get_diagnostics")).value as {
        reportsReceived: number;
      };
      return d.reportsReceived === 2 ? d : undefined;
    });
    expect(diagnostics).toMatchObject({
      status: "connected",
      opened: { vendorId: 2321, productId: 3100, usagePage: 65440, usage: 1, path: "/dev/hidraw0" },
      lastReportHex: "80 00 00 00 00 00 00 00 00",
      lastReportSource: "0xffa0/1",
      lastSwitch: "SET_EVENT_MODE→HID à la connexion (10 octets)",
    });
    expect(driver.program.stdout).toContain(
      "SpeechMike report reçu [0xffa0/1] (9 octets) : 80 00 00 00 00 00 00 00 01",
    );
  });
});

describe("unplugging the device", () => {
  const run = scripted({
    devices: { mike: premium() },
    events: [
      { at_ms: 0, plug: "mike" },
      { at_ms: 500, report: { path: "/dev/hidraw0", bytes: buttons(0x0100) } },
      { at_ms: 8000, unplug: "mike" },
    ],
  });
  let driver: AttachedDriver;
  let page: Session;

  beforeAll(async () => {
    driver = await AttachedDriver.start(run.env, fakeHidBinary);
    await driver.program.waitForOutput("SpeechMike déconnecté");
    page = await driver.connect();
  });

  afterAll(async () => {
    await driver?.stop();
  });

  it("publishes the default record and keeps the counters", async () => {
    expect((await invoke(page, "speechmike_get_status")).value).toEqual({
      connected: false,
      status: "none",
      vendorId: 0,
      productId: 0,
      model: null,
      message: null,
    });
    expect((await invoke(page, "speechmike_get_diagnostics")).value).toMatchObject({
      status: "none",
      opened: null,
      listening: [],
      reportsReceived: 1,
    });
  });
});

describe("Record held, with the local service and the test microphone", () => {
  const LED_RECORD = "00 02 00 00 00 00 00 0c 00 00";
  const LED_OFF = "00 02 00 00 00 00 00 00 00 00";
  // Each press, release and unplug comes when the test opens its gate, once the page and the
  // test are ready for it: a loaded machine slows the program and the probes, never the device.
  // The second hold ends with the device unplugged, Record still down.
  const gates = {
    press: join(dir, "press"),
    release: join(dir, "release"),
    pressAgain: join(dir, "press-again"),
    unplug: join(dir, "unplug"),
  };
  const run = scripted({
    devices: { mike: premium() },
    events: [
      { at_ms: 0, plug: "mike" },
      { after: gates.press, at_ms: 0, report: { path: "/dev/hidraw0", bytes: buttons(0x0100) } },
      { after: gates.release, at_ms: 0, report: { path: "/dev/hidraw0", bytes: buttons(0) } },
      {
        after: gates.pressAgain,
        at_ms: 0,
        report: { path: "/dev/hidraw0", bytes: buttons(0x0100) },
      },
      { after: gates.unplug, at_ms: 0, unplug: "mike" },
    ],
  });
  const home = mkdtempSync(join(tmpdir(), "orvane-hid-home-"));
  let mic: TestMic;
  let service: TestService;
  let view: ServiceView;
  let driver: Driver;
  const appPid = () => programPid(driver.process.pid);
  const overlayMapped = () => windowsOf(appPid()).get("overlay")?.mapped === true;

  beforeAll(async () => {
    mic = TestMic.start();
    service = await startTestService();
    view = new ServiceView(service);
    await view.script(TRANSCRIPT);
    await view.script(TRANSCRIPT);
    driver = await startDictationProgram(service, mic, home, run.env, fakeHidBinary);
    await mainPageReady(driver.session);
    // The page's chip names the model once its driver listens to the device.
    await waitFor("the SpeechMike chip", async () =>
      (await driver.session.execute<boolean>(
        `return document.body.innerText.includes(${JSON.stringify(MODEL)});`,
      ))
        ? true
        : undefined,
    );
  });

  afterAll(async () => {
    await driver?.stop();
    await service?.stop();
    mic?.stop();
    removeHome(home);
  });

  // The LED follows the dictation's status, so its writes tell when the dictation left
  // "recording", on the program's own clock.
  const ledWrites = (hex: string, from: number) =>
    run.writes().filter((w) => w.hex === hex && w.ms >= from);

  /** Opens a gate; the time on the device's clock when its event came. */
  async function openGate(gate: string): Promise<number> {
    writeFileSync(gate, "");
    const opened = await waitFor(`the gate ${gate}`, () =>
      run.writes().find((w) => w.path === "gate" && w.hex === gate),
    );
    return opened.ms;
  }

  /** The hold pressed at `press`: the LED lit, the capture, the overlay and the service's recording. */
  async function recordingHeld(press: number, before: Set<string>): Promise<number> {
    const lit = await waitFor("the LED lit", () => ledWrites(LED_RECORD, press)[0]);
    expect(lit.ms).toBeLessThan(press + 4000);
    await waitFor("the capture running", () => (captureThreadRunning(appPid()) ? true : undefined));
    await waitFor("the overlay mapped", () => (overlayMapped() ? true : undefined));
    await waitFor("a recording at the service", async () =>
      (await view.recordings()).find((r) => !before.has(r.session_id)),
    );
    await mic.play(4).exited;
    return lit.ms;
  }

  const ended = async () => {
    await waitFor("the capture stopped", () => (captureThreadRunning(appPid()) ? undefined : true));
    await waitFor("the overlay unmapped", () => (overlayMapped() ? undefined : true));
  };

  it("records while Record is held and stops on its release", async () => {
    const lit = await recordingHeld(await openGate(gates.press), new Set());
    // Nothing ended the dictation while Record was down; the release does, at once.
    expect(ledWrites(LED_OFF, lit)).toEqual([]);
    const release = await openGate(gates.release);
    const off = await waitFor("the LED off", () => ledWrites(LED_OFF, lit)[0]);
    expect(off.ms).toBeGreaterThanOrEqual(release);
    expect(off.ms).toBeLessThan(release + 3000);
    await ended();
  });

  it("ends the dictation when the device is unplugged with Record held", async () => {
    const before = new Set((await view.recordings()).map((r) => r.session_id));
    const lit = await recordingHeld(await openGate(gates.pressAgain), before);
    await openGate(gates.unplug);
    await driver.process.waitForOutput("SpeechMike déconnecté", 30_000);
    // After the unplug nothing reaches the device.
    expect(ledWrites(LED_OFF, lit)).toEqual([]);
    await ended();
  });
});

describe("devices the listener cannot use as they are", () => {
  const program = async (script: unknown, until: string) => {
    const run = scripted(script);
    const app = new Process(fakeHidBinary, [], run.env);
    try {
      await app.waitForOutput(until, 60_000);
    } finally {
      await app.stop();
    }
    return { writes: run.writes(), log: app.stdout };
  };

  it("a browser-mode device that never switches: three switches 2 s apart, then browser mode", async () => {
    const { writes, log } = await program(
      {
        devices: { mike: premium({ product_id: 0x0fa0, switches_to: null }) },
        events: [{ at_ms: 0, plug: "mike" }],
      },
      "MODE NAVIGATEUR",
    );
    expect(writes.map((w) => w.hex)).toEqual(Array(4).fill(SET_EVENT_MODE));
    for (const [i, gap] of [
      [1, 2000],
      [2, 2000],
    ] as const) {
      expect(writes[i]!.ms - writes[i - 1]!.ms).toBeGreaterThanOrEqual(gap);
      expect(writes[i]!.ms - writes[i - 1]!.ms).toBeLessThan(gap + 1000);
    }
    expect(log).toContain("(tentative 3/3)");
    expect(log).toContain(
      "SpeechMike connecté (0x0911:0x0fa0) — 1 collection(s) écoutée(s) — MODE NAVIGATEUR (boutons inactifs)",
    );
  });

  it("a device whose reads always fail is reopened at most once a second", async () => {
    const run = scripted({
      devices: { mike: premium({ read_error: "always" }) },
      events: [{ at_ms: 0, plug: "mike" }],
    });
    const app = new Process(fakeHidBinary, [], run.env);
    try {
      await app.waitForOutput("Vantrel Orvane démarré avec succès");
      await new Promise((r) => setTimeout(r, 4000));
    } finally {
      await app.stop();
    }
    // One SET_EVENT_MODE per connection.
    const times = run.writes().map((w) => w.ms);
    expect(times.length).toBeGreaterThanOrEqual(2);
    for (let i = 1; i < times.length; i += 1)
      expect(times[i]! - times[i - 1]!).toBeGreaterThanOrEqual(1000);
  });
});
