import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SpeechMikeButtonEvent } from "./constants";
import { WebHidSpeechMikeDriver, type HidDeviceLike, type HidLike } from "./webhid-driver";

type InputListener = (event: { data: DataView }) => void;
type HidListener = (event: { device: HidDeviceLike }) => void;

class StubDevice implements HidDeviceLike {
  opened = false;
  sent: Array<[number, number[]]> = [];
  inputs = new Set<InputListener>();
  failOpen = false;
  constructor(
    readonly vendorId: number,
    readonly productId: number,
    readonly collections: Array<{ usagePage?: number; usage?: number }> = [],
    readonly productName = "SpeechMike",
  ) {}
  async open() {
    if (this.failOpen) throw new Error("NotAllowedError");
    this.opened = true;
  }
  async close() {
    this.opened = false;
  }
  async sendReport(id: number, data: Uint8Array) {
    this.sent.push([id, [...data]]);
  }
  addEventListener(_: "inputreport", l: InputListener) {
    this.inputs.add(l);
  }
  removeEventListener(_: "inputreport", l: InputListener) {
    this.inputs.delete(l);
  }
  input(bytes: number[]) {
    for (const l of [...this.inputs]) l({ data: new DataView(Uint8Array.from(bytes).buffer) });
  }
}

class StubHid implements HidLike {
  granted: StubDevice[] = [];
  picked: StubDevice[] = [];
  requests: unknown[] = [];
  listeners = new Map<string, Set<HidListener>>();
  async getDevices() {
    return this.granted;
  }
  async requestDevice(options: unknown) {
    this.requests.push(options);
    return this.picked;
  }
  addEventListener(type: string, l: HidListener) {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(l);
  }
  removeEventListener(type: string, l: HidListener) {
    this.listeners.get(type)?.delete(l);
  }
  fire(type: string, device: StubDevice) {
    for (const l of this.listeners.get(type) ?? []) l({ device });
  }
}

const RECORD = [0x80, 0, 0, 0, 0, 0, 0, 0, 1];
const RELEASED = [0x80, 0, 0, 0, 0, 0, 0, 0, 0];

describe("WebHidSpeechMikeDriver", () => {
  let hid: StubHid;
  let driver: WebHidSpeechMikeDriver;
  let events: SpeechMikeButtonEvent[];

  beforeEach(() => {
    vi.spyOn(console, "debug").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    hid = new StubHid();
    Object.defineProperty(navigator, "hid", { configurable: true, value: hid });
    driver = new WebHidSpeechMikeDriver();
    events = [];
    driver.onButton((e) => events.push(e));
  });

  afterEach(() => {
    driver.stop();
    delete (navigator as unknown as Record<string, unknown>).hid;
  });

  it("takes a granted device without asking, reads its reports, and drives it", async () => {
    const keyboard = new StubDevice(0x046d, 0xc31c);
    const mike = new StubDevice(0x0911, 0x0c1c, [
      { usagePage: 0xffa0, usage: 1 },
      { usagePage: 1, usage: 5 },
    ]);
    hid.granted = [keyboard, mike];
    const detection = await driver.start();
    expect(hid.requests).toEqual([]);
    expect(detection).toEqual({
      status: "connected",
      device: {
        vendorId: 0x0911,
        productId: 0x0c1c,
        model: "SpeechMike III / Premium (filaire)",
        transport: "webhid",
      },
      message: null,
    });
    mike.input(RECORD);
    mike.input(RELEASED);
    expect(events).toEqual([
      { button: "record", pressed: true },
      { button: "record", pressed: false },
    ]);
    await driver.setLed("record");
    expect(await driver.switchToHidMode()).toBe(true);
    expect(mike.sent).toEqual([
      [0, [2, 0, 0, 0, 0, 0, 12, 0, 0]],
      [0, [13, 0, 0, 0, 0, 0, 0, 0, 0]],
    ]);
    const diagnostics = await driver.getDiagnostics();
    expect(diagnostics).toMatchObject({
      status: "connected",
      opened: {
        vendorId: 0x0911,
        productId: 0x0c1c,
        usagePage: 0xffa0,
        usage: 1,
        path: "(webhid)",
      },
      reportsReceived: 2,
      lastReportHex: "80 00 00 00 00 00 00 00 00",
      lastReportSource: "0xffa0/1",
      lastSwitch: null,
    });
    expect(diagnostics.devices.map((d) => [d.usagePage, d.supported, d.reason])).toEqual([
      [0, false, "Périphérique non-Philips"],
      [0xffa0, true, "Compatible (collection HID vendeur)"],
      [1, false, "Collection HID secondaire (gamepad/pédale) — ignorée"],
    ]);
  });

  it("asks only when interactive, with one filter per product", async () => {
    const mike = new StubDevice(0x0911, 0x0fa0);
    hid.picked = [mike];
    expect((await driver.start()).status).toBe("none");
    expect((await driver.start({ interactive: true })).device?.model).toBe(
      "SpeechMike (mode Navigateur/Gamepad)",
    );
    expect(hid.requests).toHaveLength(1);
    expect((hid.requests[0] as { filters: unknown[] }).filters).toHaveLength(4);
  });

  it("follows connect and disconnect, releasing held buttons when the device goes", async () => {
    await driver.start();
    const mike = new StubDevice(0x0911, 0x0c1d);
    const detections: string[] = [];
    driver.onDetectionChange((d) => detections.push(d.status));
    hid.fire("connect", new StubDevice(0x0911, 0x0c1f)); // not supported
    hid.fire("connect", mike);
    await vi.waitFor(() => expect(detections).toEqual(["connected"]));
    mike.input(RECORD);
    hid.fire("disconnect", mike);
    expect(detections).toEqual(["connected", "none"]);
    expect(events).toEqual([
      { button: "record", pressed: true },
      { button: "record", pressed: false },
    ]);
    expect(mike.opened).toBe(false);
    mike.input(RECORD); // no longer listened to
    expect(events).toHaveLength(2);
  });

  it("a device that cannot be opened leaves the driver without one", async () => {
    const mike = new StubDevice(0x0911, 0x0c1c);
    mike.failOpen = true;
    hid.granted = [mike];
    expect((await driver.start()).status).toBe("none");
    expect(console.error).toHaveBeenCalledWith(
      "[speechmike] ouverture du dictaphone échouée",
      expect.any(Error),
    );
    expect(await driver.switchToHidMode()).toBe(false);
  });
});
