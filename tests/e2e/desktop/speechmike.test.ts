// The SpeechMike listener in the real program, on the fake HID facility (no virtual HID device
// can be made here): the program plays a device script and logs every write to the device.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { fakeHidBinary, Process, waitFor } from "../../../scripts/harness/app";
import { AttachedDriver, invoke, type Session } from "../../../scripts/harness/webdriver";
import { startTestService, type TestService } from "../support/service";

const SET_EVENT_MODE = "00 0d 00 00 00 00 00 00 00 00";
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

describe("Record pressed, with the local service", () => {
  const LED_RECORD = "00 02 00 00 00 00 00 0c 00 00";
  let service: TestService;
  let app: Process;
  // The main page needs a few seconds to load: the press comes well after.
  const run = scripted({
    devices: { mike: premium() },
    events: [
      { at_ms: 0, plug: "mike" },
      { at_ms: 20_000, report: { path: "/dev/hidraw0", bytes: buttons(0x0100) } },
      { at_ms: 24_000, report: { path: "/dev/hidraw0", bytes: buttons(0) } },
    ],
  });

  beforeAll(async () => {
    service = await startTestService();
    app = new Process(fakeHidBinary, [], { ...run.env, ORVANE_API_BASE_URL: service.url });
    await app.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await app?.stop();
    await service?.stop();
  });

  // This desktop runs no sound server, so the dictation ends on its own soon after it starts; its
  // stop on the release is checked in the browser edition (tests/e2e/browser/speechmike.test.ts).
  it("starts a dictation when Record is pressed: the LED is lit", async () => {
    const lit = await waitFor(
      "the LED lit",
      () => run.writes().find((w) => w.hex === LED_RECORD),
      60_000,
    );
    expect(lit.ms).toBeGreaterThanOrEqual(20_000);
    expect(lit.ms).toBeLessThan(24_000);
    expect(run.writes()[0]!.hex).toBe(SET_EVENT_MODE);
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
