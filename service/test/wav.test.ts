import { describe, expect, it } from "vitest";
import { decodeBase64, readWav } from "../src/voice/wav.js";
import { wavChunk } from "./helpers.js";

const FORMAT = { sampleRate: 16_000, channels: 1, bitDepth: 16 };

/** A chunk's header and body, padded to an even size as RIFF wants. */
function chunk(id: string, body: Buffer): Buffer {
  const head = Buffer.alloc(8);
  head.write(id, 0, "ascii");
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([head, body, Buffer.alloc(body.length % 2)]);
}

function riff(...chunks: Buffer[]): Buffer {
  const body = Buffer.concat([Buffer.from("WAVE"), ...chunks]);
  const head = Buffer.alloc(8);
  head.write("RIFF", 0, "ascii");
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([head, body]);
}

const fmt = (audioFormat = 1) => {
  const b = Buffer.alloc(16);
  b.writeUInt16LE(audioFormat, 0);
  b.writeUInt16LE(1, 2);
  b.writeUInt32LE(16_000, 4);
  b.writeUInt32LE(32_000, 8);
  b.writeUInt16LE(2, 12);
  b.writeUInt16LE(16, 14);
  return chunk("fmt ", b);
};

describe("readWav", () => {
  it("takes the samples of a plain chunk and walks past other chunks", () => {
    expect(readWav(wavChunk(10, 7), FORMAT)).toMatchObject({ ok: true, pcm: { length: 20 } });
    const withList = riff(fmt(), chunk("LIST", Buffer.from("odd")), chunk("data", Buffer.alloc(8)));
    expect(readWav(withList, FORMAT)).toMatchObject({ ok: true, pcm: { length: 8 } });
  });

  it.each([
    ["data before fmt", riff(chunk("data", Buffer.alloc(4)), fmt()), /avant le bloc fmt/],
    ["float samples", riff(fmt(3), chunk("data", Buffer.alloc(4))), /non PCM/],
    ["half a sample", riff(fmt(), chunk("data", Buffer.alloc(3))), /échantillon incomplet/],
    ["no data", riff(fmt()), /data absent/],
    ["a data size past the end", wavChunk(10).subarray(0, 50), /tronqué/],
    ["no RIFF header", Buffer.from("RIFX0000WAVE"), /RIFF/],
  ])("refuses %s", (_name, bytes, reason) => {
    const result = readWav(bytes, FORMAT);
    expect(result.ok).toBe(false);
    expect(!result.ok && result.reason).toMatch(reason);
  });
});

describe("decodeBase64", () => {
  it.each([
    ["AAEC", [0, 1, 2]],
    ["AA==", [0]],
    ["AA=", null],
    ["A A=", null],
    ["AA-_", null],
  ])("%j", (text, bytes) => {
    const decoded = decodeBase64(text);
    expect(decoded && [...decoded]).toEqual(bytes);
  });
});
