// The browser edition's SpeechMike path with a stubbed `navigator.hid`: a device granted
// before holds Record, and the dictation starts; its release stops it.
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, openPage, type OpenPage } from "./support/browser";
import { HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST =
  process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");

let server: StaticServer;
let service: TestService;
let browser: Browser;

beforeAll(async () => {
  [server, service, browser] = await Promise.all([
    serveBundle(WEB_DIST),
    startTestService(),
    launchChromium(["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"]),
  ]);
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
  await server?.close();
});

// A granted SpeechMike III: `window.__speechmike.press(word)` sends a button report.
function stubHid() {
  const listeners: Array<(event: { data: DataView }) => void> = [];
  const device = {
    vendorId: 0x0911,
    productId: 0x0c1c,
    productName: "SpeechMike",
    opened: false,
    collections: [{ usagePage: 0xffa0, usage: 1 }],
    async open() {
      device.opened = true;
    },
    async close() {
      device.opened = false;
    },
    async sendReport() {},
    addEventListener(_: string, listener: (event: { data: DataView }) => void) {
      listeners.push(listener);
    },
    removeEventListener() {},
  };
  Object.defineProperty(navigator, "hid", {
    configurable: true,
    value: {
      getDevices: async () => [device],
      requestDevice: async () => [device],
      addEventListener() {},
      removeEventListener() {},
    },
  });
  Object.assign(window, {
    __speechmike: {
      listening: () => listeners.length > 0,
      press(word: number) {
        const bytes = new Uint8Array([0x80, 0, 0, 0, 0, 0, 0, word & 0xff, word >> 8]);
        for (const listener of listeners) listener({ data: new DataView(bytes.buffer) });
      },
    },
  });
}

describe("a SpeechMike through WebHID", () => {
  let p: OpenPage;
  const sent: string[] = [];

  beforeAll(async () => {
    p = await openPage(browser, {}, async (context) => {
      await context.addInitScript(
        ([name, apiBaseUrl]) => Object.assign(window, { [name]: { apiBaseUrl } }),
        [HOST_ENV_GLOBAL, service.url] as const,
      );
      await context.addInitScript(stubHid);
    });
    p.page.on("websocket", (socket) => {
      if (!socket.url().includes("/ws/voice-recognition")) return;
      socket.on("framesent", (frame) => sent.push(String(frame.payload)));
    });
    await p.page.goto(server.url);
    await p.page.waitForFunction(() =>
      (window as unknown as { __speechmike: { listening(): boolean } }).__speechmike.listening(),
    );
  });

  afterAll(async () => {
    await p?.close();
  });

  const press = (word: number) =>
    p.page.evaluate(
      (w) =>
        (window as unknown as { __speechmike: { press(w: number): void } }).__speechmike.press(w),
      word,
    );
  const frames = (type: string) => sent.filter((f) => f.includes(`"${type}"`));

  it("holding Record starts a dictation and releasing it stops it", async () => {
    await press(0x0100);
    await expect.poll(() => frames("start_recording").length, { timeout: 30_000 }).toBe(1);
    await press(0);
    await expect.poll(() => frames("stop_recording").length, { timeout: 30_000 }).toBe(1);
  });
});
