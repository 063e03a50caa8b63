import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { EMPTY_SPEECHMIKE_DIAGNOSTICS, type SpeechMikeButtonEvent } from "./constants";
import { NativeSpeechMikeDriver } from "./native-driver";
import { buttonsPayload, CONNECTED_PAYLOAD } from "./testing";

type Bridge = ReturnType<typeof installFakeBridge>;

const NONE = {
  connected: false,
  status: "none",
  vendorId: 0,
  productId: 0,
  model: null,
  message: null,
};

describe("NativeSpeechMikeDriver", () => {
  let bridge: Bridge;
  let driver: NativeSpeechMikeDriver;
  let events: SpeechMikeButtonEvent[];

  beforeEach(() => {
    vi.spyOn(console, "debug").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    bridge = installFakeBridge();
    bridge.on("speechmike_get_status", () => CONNECTED_PAYLOAD);
    bridge.on("speechmike_set_led", () => null);
    bridge.on("speechmike_write_report", () => null);
    bridge.on("speechmike_get_diagnostics", () => ({
      ...EMPTY_SPEECHMIKE_DIAGNOSTICS,
      status: "x",
    }));
    driver = new NativeSpeechMikeDriver();
    events = [];
    driver.onButton((e) => events.push(e));
  });

  afterEach(() => {
    driver.stop();
    bridge.remove();
  });

  it("starts once, reads the status, and turns reports into presses and releases", async () => {
    const [first, second] = await Promise.all([driver.start(), driver.start()]);
    expect(first).toEqual({
      status: "connected",
      device: {
        vendorId: 2321,
        productId: 3100,
        model: CONNECTED_PAYLOAD.model,
        transport: "hid-native",
      },
      message: null,
    });
    expect(second).toEqual(first);
    await driver.start();
    expect(bridge.listenerCount("speechmike-input")).toBe(1);
    expect(bridge.listenerCount("speechmike-connection")).toBe(1);
    expect(bridge.callsTo("speechmike_get_status")).toHaveLength(1);

    bridge.deliver("speechmike-input", buttonsPayload(0x0102));
    bridge.deliver("speechmike-input", buttonsPayload(0x0002));
    bridge.deliver("speechmike-input", { data: [1, 2, 3] }); // no marker: nothing
    bridge.deliver("speechmike-input", { data: "80" }); // not a list
    bridge.deliver("speechmike-input", { data: [0x80, 0, 0, 0, 0, 0, 0, 0, 256] });
    bridge.deliver("speechmike-input", null);
    expect(events).toEqual([
      { button: "record", pressed: true },
      { button: "f1", pressed: true },
      { button: "record", pressed: false },
    ]);
  });

  it("reads connection payloads, missing fields included", async () => {
    await driver.start();
    const seen: unknown[] = [];
    driver.onDetectionChange((d) => seen.push(d));
    bridge.deliver("speechmike-connection", { connected: true, productId: 0x0c1f });
    bridge.deliver("speechmike-connection", {
      connected: false,
      status: "permission",
      message: "Dictaphone détecté mais impossible à ouvrir.",
    });
    bridge.deliver("speechmike-connection", "garbage");
    expect(seen).toEqual([
      {
        status: "connected",
        device: {
          vendorId: 0,
          productId: 0x0c1f,
          model: "Dictaphone Philips (0x0c1f)",
          transport: "hid-native",
        },
        message: null,
      },
      {
        status: "permission",
        device: null,
        message: "Dictaphone détecté mais impossible à ouvrir.",
      },
      { status: "none", device: null, message: null },
    ]);
  });

  it("a disconnection releases the held buttons first, once", async () => {
    await driver.start();
    const order: string[] = [];
    driver.onButton((e) => order.push(`${e.button}:${e.pressed}`));
    driver.onDetectionChange((d) => order.push(`detection:${d.status}`));
    bridge.deliver("speechmike-input", buttonsPayload(0x0100));
    bridge.deliver("speechmike-connection", NONE);
    bridge.deliver("speechmike-connection", NONE);
    expect(order).toEqual(["record:true", "record:false", "detection:none", "detection:none"]);
    // Reports of an unknown product (none connected) carry no buttons.
    bridge.deliver("speechmike-input", buttonsPayload(0x0100));
    expect(events.filter((e) => e.pressed)).toHaveLength(1);
  });

  it("drives the LED only with the status exactly connected", async () => {
    await driver.start();
    await driver.setLed("record");
    bridge.deliver("speechmike-connection", {
      ...CONNECTED_PAYLOAD,
      productId: 0x0fa0,
      status: "connected-browser",
    });
    await driver.setLed("off");
    expect(bridge.callsTo("speechmike_set_led").map((c) => c.args)).toEqual([
      { report: [0x02, 0, 0, 0, 0, 0, 0x0c, 0, 0] },
    ]);
  });

  it("switches to HID mode and reads diagnostics, with fallbacks on failure", async () => {
    expect(await driver.switchToHidMode()).toBe(true);
    expect(bridge.callsTo("speechmike_write_report")[0]?.args).toEqual({
      report: [0x0d, 0, 0, 0, 0, 0, 0, 0, 0],
    });
    expect((await driver.getDiagnostics()).status).toBe("x");
    bridge.on("speechmike_write_report", () => {
      throw new Error("nope");
    });
    bridge.on("speechmike_get_diagnostics", () => {
      throw new Error("nope");
    });
    expect(await driver.switchToHidMode()).toBe(false);
    expect(await driver.getDiagnostics()).toEqual(EMPTY_SPEECHMIKE_DIAGNOSTICS);
    expect(console.warn).toHaveBeenCalledWith("[speechmike] bascule en mode HID échouée");
    expect(console.warn).toHaveBeenCalledWith("[speechmike] diagnostic indisponible");
  });

  it("keeps its detection when the first status is unavailable", async () => {
    bridge.on("speechmike_get_status", () => {
      throw new Error("no state");
    });
    expect(await driver.start()).toEqual({ status: "none", device: null, message: null });
    expect(console.warn).toHaveBeenCalledWith("[speechmike] statut initial indisponible");
  });
});

describe("NativeSpeechMikeDriver outside the desktop shell", () => {
  it("is unavailable and answers its fallbacks", async () => {
    const driver = new NativeSpeechMikeDriver();
    expect(driver.isAvailable()).toBe(false);
    expect(await driver.start()).toEqual({ status: "none", device: null, message: null });
    expect(await driver.switchToHidMode()).toBe(false);
    expect(await driver.getDiagnostics()).toEqual(EMPTY_SPEECHMIKE_DIAGNOSTICS);
  });
});
