import { describe, expect, it } from "vitest";
import { SPEECHMIKE_BUTTON_BITS, SPEECHMIKE_PRODUCTS } from "./constants";
import {
  buildLedReport,
  buildModeSwitchReport,
  classifyHidCollection,
  diffButtonSets,
  hidCollectionReason,
  isSupportedSpeechMike,
  parseButtonReport,
  reportHex,
  speechMikeModelName,
} from "./reports";

const premium = SPEECHMIKE_PRODUCTS[0]!;
// A button report with the marker at `r` and the word's two bytes after it.
const report = (r: 0 | 1, word: number, length = r + 9) => {
  const b = new Array<number>(length).fill(0);
  b[r] = 0x80;
  b[r + 7] = word & 0xff;
  b[r + 8] = word >> 8;
  return b.slice(0, length);
};

describe("parseButtonReport", () => {
  it.each([
    ["marker at 0, Record", report(0, 0x0100), ["record"]],
    ["report id first, marker at 1, Record", report(1, 0x0100), ["record"]],
    ["Record and F1 together, bit-table order", report(0, 0x0102), ["record", "f1"]],
    ["every button", report(0, 0xfffe), SPEECHMIKE_BUTTON_BITS.map(([b]) => b)],
    ["nothing held", report(0, 0), []],
    ["bit 0 belongs to no button", report(0, 0x0001), []],
    ["one byte short of the high byte (marker at 0)", report(0, 0x0100, 8), null],
    ["one byte short of the high byte (marker at 1)", report(1, 0x0100, 9), null],
    ["no marker", [0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 1], null],
    ["empty", [], null],
    ["a 64-byte report", report(0, 0x2000, 64), ["eol"]],
  ])("%s", (_, bytes, expected) => {
    expect(parseButtonReport(premium, bytes)).toEqual(expected);
    expect(parseButtonReport(premium, Uint8Array.from(bytes))).toEqual(expected);
    expect(parseButtonReport(premium, new DataView(Uint8Array.from(bytes).buffer))).toEqual(
      expected,
    );
  });

  it("reads a data view at its offset", () => {
    const whole = Uint8Array.from([9, 9, ...report(0, 0x0200)]);
    expect(parseButtonReport(premium, new DataView(whole.buffer, 2))).toEqual(["stop"]);
  });

  it("never throws, yields only table buttons, and needs r + 9 bytes (random reports)", () => {
    // A fixed seed: a failure reproduces.
    let seed = 0x5eed;
    const next = () => {
      seed = (seed * 1103515245 + 12345) >>> 0;
      return seed >>> 16;
    };
    const known = new Set<string>(SPEECHMIKE_BUTTON_BITS.map(([b]) => b));
    const faults: string[] = [];
    for (let i = 0; i < 20_000; i += 1) {
      const length = next() % 70;
      const bytes = Array.from({ length }, () => next() & 0xff);
      // Make the marker likely, at either place.
      if (length > 1 && next() % 3 === 0) bytes[next() % 2] = 0x80;
      const held = parseButtonReport(premium, bytes);
      if (held === null) continue;
      const r = bytes[0] === 0x80 ? 0 : 1;
      if (length < r + 9 || held.some((b) => !known.has(b)) || new Set(held).size !== held.length)
        faults.push(reportHex(bytes));
    }
    expect(faults).toEqual([]);
  });
});

describe("diffButtonSets", () => {
  it.each([
    [
      [],
      ["record", "f1"],
      [
        ["record", true],
        ["f1", true],
      ],
    ],
    [
      ["record", "f1"],
      [],
      [
        ["record", false],
        ["f1", false],
      ],
    ],
    [
      ["record"],
      ["f1"],
      [
        ["f1", true],
        ["record", false],
      ],
    ],
    [["eol"], ["eol"], []],
  ] as const)("%j → %j", (previous, current, expected) => {
    expect(diffButtonSets(previous, current)).toEqual(
      expected.map(([button, pressed]) => ({ button, pressed })),
    );
  });
});

describe("report builders and device names", () => {
  it("builds the LED and mode reports byte for byte", () => {
    expect(buildLedReport("record")).toEqual([0x02, 0, 0, 0, 0, 0, 0x0c, 0, 0]);
    expect(buildLedReport("off")).toEqual([0x02, 0, 0, 0, 0, 0, 0, 0, 0]);
    expect(buildModeSwitchReport()).toEqual([0x0d, 0, 0, 0, 0, 0, 0, 0, 0]);
    expect(buildModeSwitchReport("browser")).toEqual([0x0d, 0, 0, 0, 0, 0, 0, 0, 2]);
    expect(reportHex([0x80, 0x0a, 255])).toBe("80 0a ff");
  });

  it("names models and classifies collections", () => {
    expect(speechMikeModelName(0x0c1d)).toBe("SpeechMike Premium Air");
    expect(speechMikeModelName(0x0c1f)).toBe("Dictaphone Philips (0x0c1f)");
    expect(isSupportedSpeechMike(0x0911, 0x0fa0)).toBe(true);
    expect(isSupportedSpeechMike(0x0912, 0x0c1c)).toBe(false);
    const table = [
      [{ vendorId: 0x046d, productId: 0x0c1c }, "not-philips"],
      [{ vendorId: 0x0911, productId: 0x0c1f, usagePage: 0xffa0, usage: 1 }, "wrong-mode"],
      [{ vendorId: 0x0911, productId: 0x0c1c }, "ok"],
      [{ vendorId: 0x0911, productId: 0x0c1c, usagePage: 0xffa0, usage: 1 }, "ok"],
      [
        { vendorId: 0x0911, productId: 0x0c1c, usagePage: 0xffa0, usage: 2 },
        "secondary-collection",
      ],
    ] as const;
    for (const [collection, expected] of table)
      expect(classifyHidCollection(collection)).toBe(expected);
    expect(hidCollectionReason("not-philips")).toBe("Périphérique non-Philips");
  });
});
