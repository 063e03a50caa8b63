import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, openPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

// The in-page capture in Chromium, with a WAV file as the microphone: a 440 Hz tone at
// 44.1 kHz. The page is built with the capture alone and served under the application's
// strict script policy, which the worklet must pass.
let work: string;
let server: StaticServer;
let browser: Browser;

beforeAll(async () => {
  work = mkdtempSync(join(tmpdir(), "orvane-audio-e2e-"));
  const tone = join(work, "tone.wav");
  execFileSync("sox", [
    "-n",
    "-r",
    "44100",
    "-c",
    "1",
    "-b",
    "16",
    tone,
    "synth",
    "5",
    "sine",
    "440",
    "vol",
    "0.5",
  ]);
  await build({
    root: join(import.meta.dirname, "audio-page"),
    configFile: false,
    logLevel: "warn",
    build: {
      outDir: join(work, "dist"),
      assetsInlineLimit: 0,
      emptyOutDir: true,
    },
  });
  [server, browser] = await Promise.all([
    serveBundle(join(work, "dist")),
    launchChromium([
      "--use-fake-device-for-media-stream",
      "--use-fake-ui-for-media-stream",
      `--use-file-for-fake-audio-capture=${tone}`,
      "--autoplay-policy=no-user-gesture-required",
    ]),
  ]);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

interface Chunk {
  rate: number;
  channels: number;
  bits: number;
  samples: number[];
}

/** Starts a capture, keeps the chunks that arrive for `ms`, and stops. */
async function capture(page: Page, ms: number) {
  return page.evaluate(async (duration) => {
    const chunks: Chunk[] = [];
    const levels: number[] = [];
    const errors: string[] = [];
    const c = new window.orvaneAudio.BrowserAudioCapture();
    c.onAudioData((wav) => {
      const v = new DataView(wav);
      const samples = [];
      for (let at = 44; at < wav.byteLength; at += 2)
        samples.push(v.getInt16(at, true));
      chunks.push({
        rate: v.getUint32(24, true),
        channels: v.getUint16(22, true),
        bits: v.getUint16(34, true),
        samples,
      });
    });
    c.onAudioLevel((level) => levels.push(level));
    c.onError((e) => errors.push(e.message));
    await c.start(null, false);
    const contextRate = c.audioContext?.sampleRate ?? 0;
    await new Promise((done) => setTimeout(done, duration));
    await c.stop();
    return { chunks, levels, errors, contextRate, capturing: c.isCapturing() };
  }, ms);
}

describe("in-page capture", () => {
  it("turns the microphone into 16 kHz mono WAV chunks carrying its sound", async () => {
    const opened = await openPage(browser);
    try {
      await opened.page.goto(`${server.url}/index.html`);
      const got = await capture(opened.page, 2_500);
      expect(got.errors).toEqual([]);
      expect(opened.errors).toEqual([]);
      expect(got.capturing).toBe(false);
      expect(got.chunks.length).toBeGreaterThanOrEqual(3);
      for (const chunk of got.chunks)
        expect([chunk.rate, chunk.channels, chunk.bits]).toEqual([
          16_000, 1, 16,
        ]);
      // one chunk per worklet block of 4,096 samples at the context's rate
      const perChunk = (4096 * 16_000) / got.contextRate;
      for (const chunk of got.chunks)
        expect(Math.abs(chunk.samples.length - perChunk)).toBeLessThanOrEqual(
          1,
        );
      expect(Math.max(...got.levels)).toBeGreaterThan(0.5);

      // The tone comes through at its pitch: count rising zero crossings over the later chunks.
      const samples = got.chunks.slice(1).flatMap((c) => c.samples);
      let crossings = 0;
      for (let i = 1; i < samples.length; i++)
        if (samples[i - 1]! < 0 && samples[i]! >= 0) crossings++;
      const hertz = (crossings * 16_000) / samples.length;
      expect(hertz).toBeGreaterThan(430);
      expect(hertz).toBeLessThan(450);
    } finally {
      await opened.close();
    }
  });
});
