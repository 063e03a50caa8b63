import { describe, expect, it } from "vitest";
import {
  base64ToArrayBuffer,
  bytesToBase64,
  createResampler,
  decodeWav,
  encodeWav,
  levelFromSamples,
  sincLowpassKernel,
} from "./web-audio";

function sine(freq: number, rate: number, n: number, amplitude = 0.5): Float32Array {
  return Float32Array.from(
    { length: n },
    (_, i) => amplitude * Math.sin((2 * Math.PI * freq * i) / rate),
  );
}

function resampleInBlocks(input: Float32Array, rate: number, block: number): Float32Array {
  const r = createResampler(rate, 16_000);
  const parts: Float32Array[] = [];
  for (let at = 0; at < input.length; at += block)
    parts.push(r.process(input.subarray(at, at + block)));
  const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

describe("createResampler", () => {
  it("passes a 16 kHz block through as a copy of 4,096 samples", () => {
    const block = sine(440, 16_000, 4096);
    const out = createResampler(16_000, 16_000).process(block);
    expect(out).toEqual(block);
    expect(out).not.toBe(block);
  });

  it.each([
    [48_000, 1365, 1366],
    [44_100, 1486, 1487],
  ])("turns worklet blocks at %i Hz into chunks of about 4,096 ÷ ratio", (rate, low, high) => {
    const r = createResampler(rate, 16_000);
    let total = 0;
    for (let i = 0; i < 30; i++) {
      const n = r.process(new Float32Array(4096)).length;
      expect(n).toBeGreaterThanOrEqual(low);
      expect(n).toBeLessThanOrEqual(high);
      total += n;
    }
    // the fractional position carries: no drift over the blocks
    expect(Math.abs(total - (30 * 4096 * 16_000) / rate)).toBeLessThanOrEqual(1);
  });

  it("keeps a tone in band across block joins, and removes one above 8 kHz", () => {
    const rate = 48_000;
    const kept = resampleInBlocks(sine(440, rate, rate), rate, 4096);
    // the filter's centre tap and the carried sample delay by 64 input samples
    const delayed = (i: number) => 0.5 * Math.sin((2 * Math.PI * 440 * (i * 3 - 64)) / rate);
    let worst = 0;
    for (let i = 200; i < kept.length - 200; i++)
      worst = Math.max(worst, Math.abs(kept[i]! - delayed(i)));
    expect(worst).toBeLessThan(0.005);
    const removed = resampleInBlocks(sine(12_000, rate, rate), rate, 4096);
    expect(levelFromSamples(removed.subarray(200))).toBeLessThan(0.1);
  });

  it("starts again from silence after reset", () => {
    const r = createResampler(48_000, 16_000);
    const first = r.process(sine(440, 48_000, 4096));
    r.process(sine(440, 48_000, 1000));
    r.reset();
    expect(r.process(sine(440, 48_000, 4096))).toEqual(first);
    expect(r.process(new Float32Array(0))).toHaveLength(0);
  });
});

describe("sincLowpassKernel", () => {
  it("is symmetric and sums to one", () => {
    const h = sincLowpassKernel(127, Math.min(0.45, 0.47 / 3));
    expect(h).toHaveLength(127);
    expect(h.reduce((a, b) => a + b, 0)).toBeCloseTo(1, 6);
    for (let k = 0; k < 127; k++) expect(h[k]).toBeCloseTo(h[126 - k]!, 7);
    expect(Math.max(...h)).toBe(h[63]);
  });
});

describe("encodeWav", () => {
  it("writes the 44-byte header and clamps the samples", () => {
    const wav = new DataView(encodeWav([1.5, -1.5, 0, 0.5, Number.NaN], 16_000));
    const text = (at: number) =>
      String.fromCharCode(...Array.from({ length: 4 }, (_, i) => wav.getUint8(at + i)));
    expect(wav.byteLength).toBe(44 + 10);
    expect([text(0), text(8), text(12), text(36)]).toEqual(["RIFF", "WAVE", "fmt ", "data"]);
    expect(wav.getUint32(4, true)).toBe(36 + 10);
    expect(wav.getUint32(24, true)).toBe(16_000);
    expect(wav.getUint32(28, true)).toBe(32_000);
    expect([
      wav.getUint16(20, true),
      wav.getUint16(22, true),
      wav.getUint16(32, true),
      wav.getUint16(34, true),
    ]).toEqual([1, 1, 2, 16]);
    expect(wav.getUint32(40, true)).toBe(10);
    expect([0, 1, 2, 3, 4].map((i) => wav.getInt16(44 + 2 * i, true))).toEqual([
      32767, -32768, 0, 16383, 0,
    ]);
  });
});

describe("decodeWav", () => {
  /** A WAV file from its chunks, each [id, body]; the fmt chunk's fields given as numbers. */
  function wav(...chunks: [string, Uint8Array][]): ArrayBuffer {
    const size = chunks.reduce((n, [, body]) => n + 8 + body.length + (body.length & 1), 12);
    const bytes = new Uint8Array(size);
    const view = new DataView(bytes.buffer);
    const tag = (at: number, id: string) =>
      [...id].forEach((c, i) => (bytes[at + i] = c.charCodeAt(0)));
    tag(0, "RIFF");
    view.setUint32(4, size - 8, true);
    tag(8, "WAVE");
    let at = 12;
    for (const [id, body] of chunks) {
      tag(at, id);
      view.setUint32(at + 4, body.length, true);
      bytes.set(body, at + 8);
      at += 8 + body.length + (body.length & 1);
    }
    return bytes.buffer;
  }
  function fmt(
    encoding: number,
    channels: number,
    rate: number,
    bits: number,
  ): [string, Uint8Array] {
    const body = new DataView(new ArrayBuffer(16));
    body.setUint16(0, encoding, true);
    body.setUint16(2, channels, true);
    body.setUint32(4, rate, true);
    body.setUint32(8, (rate * channels * bits) / 8, true);
    body.setUint16(12, (channels * bits) / 8, true);
    body.setUint16(14, bits, true);
    return ["fmt ", new Uint8Array(body.buffer)];
  }
  const pcm = (...samples: number[]): [string, Uint8Array] => {
    const body = new DataView(new ArrayBuffer(samples.length * 2));
    samples.forEach((s, i) => body.setInt16(i * 2, s, true));
    return ["data", new Uint8Array(body.buffer)];
  };

  it("reads back what encodeWav wrote", () => {
    const decoded = decodeWav(encodeWav([0.5, -0.25, 1, -1], 48_000));
    expect(decoded?.sampleRate).toBe(48_000);
    expect(decoded?.channels).toHaveLength(1);
    expect(Array.from(decoded!.channels[0]!)).toEqual([16383 / 32768, -0.25, 32767 / 32768, -1]);
  });

  it("splits interleaved channels and passes over other chunks, odd-sized ones included", () => {
    const decoded = decodeWav(
      wav(
        ["LIST", new Uint8Array(3)],
        fmt(1, 2, 44_100, 16),
        ["fact", new Uint8Array(4)],
        pcm(16384, -16384, 0, 8192),
      ),
    );
    expect(decoded?.sampleRate).toBe(44_100);
    expect(decoded?.channels.map((c) => Array.from(c))).toEqual([
      [0.5, 0],
      [-0.5, 0.25],
    ]);
  });

  it("reads a data chunk longer than the file as far as it goes, in whole frames", () => {
    const bytes = wav(fmt(1, 2, 8_000, 16), pcm(1, 2, 3, 4, 5, 6));
    // The last frame loses its second sample, and the chunk claims far more.
    const cut = bytes.slice(0, bytes.byteLength - 2);
    new DataView(cut).setUint32(12 + 24 + 4, 1_000_000, true);
    expect(decodeWav(cut)?.channels.map((c) => c.length)).toEqual([2, 2]);
  });

  it.each<[string, ArrayBuffer]>([
    ["an empty file", new ArrayBuffer(0)],
    ["no RIFF header", new TextEncoder().encode("RIFX\0\0\0\0WAVEfmt ").buffer],
    ["8-bit samples", wav(fmt(1, 1, 8_000, 8), ["data", new Uint8Array(4)])],
    ["float samples", wav(fmt(3, 1, 8_000, 32), ["data", new Uint8Array(8)])],
    ["no channel", wav(fmt(1, 0, 8_000, 16), pcm(1))],
    ["data before its format", wav(pcm(1, 2), fmt(1, 1, 8_000, 16))],
    ["a format chunk cut short", wav(["fmt ", new Uint8Array(10)], pcm(1))],
    ["no data chunk", wav(fmt(1, 1, 8_000, 16))],
  ])("refuses %s", (_name, bytes) => {
    expect(decodeWav(bytes)).toBeNull();
  });
});

describe("base64", () => {
  it.each([
    ["", ""],
    ["f", "Zg=="],
    ["fo", "Zm8="],
    ["foo", "Zm9v"],
    ["foobar", "Zm9vYmFy"],
  ])("encodes %j as %j", (plain, encoded) => {
    expect(bytesToBase64(new TextEncoder().encode(plain))).toBe(encoded);
  });

  it("round-trips a buffer larger than one encoding slice", () => {
    const bytes = Uint8Array.from({ length: 100_000 }, (_, i) => (i * 7) % 256);
    expect(new Uint8Array(base64ToArrayBuffer(bytesToBase64(bytes.buffer)))).toEqual(bytes);
  });
});

describe("levelFromSamples", () => {
  it.each([
    ["an empty block", new Float32Array(0), 0],
    ["silence", new Float32Array(64), 0],
    ["rms 0.1", new Float32Array(64).fill(0.1), 1],
    ["rms 0.5", new Float32Array(64).fill(-0.5), 1],
    ["rms 0.025", new Float32Array(64).fill(0.025), 0.5],
  ])("of %s", (_, samples, level) => {
    expect(levelFromSamples(samples)).toBeCloseTo(level, 5);
  });
});
