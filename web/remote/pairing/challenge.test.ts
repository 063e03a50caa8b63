import { describe, expect, it } from "vitest";
import {
  challengeFromWire,
  createPairingChallenge,
  formatRemaining,
  guessResultOf,
  judgePairingGuess,
  remainingMs,
} from "./challenge";

const MACHINE = { id: "ws-tauri", name: "Ordinateur de Ada" };

/** Plays the given numbers, then repeats the last one. */
function sequence(...values: number[]): () => number {
  let next = 0;
  return () => values[Math.min(next++, values.length - 1)]!;
}

/** A reproducible uniform source. */
function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

describe("createPairingChallenge", () => {
  it("always offers three distinct two-digit numbers, one of them the correct one", () => {
    for (let seed = 1; seed <= 500; seed += 1) {
      const c = createPairingChallenge(MACHINE, 1_000, seeded(seed));
      expect(new Set(c.options).size).toBe(3);
      for (const n of c.options) {
        expect(Number.isInteger(n) && n >= 10 && n <= 99).toBe(true);
      }
      expect(c.options).toContain(c.correct);
    }
  });

  it.each([
    // A source stuck on one value misses 32 times, then takes the smallest free number.
    ["stuck at 0", sequence(0), 10, [10, 11, 12]],
    ["stuck in the middle", sequence(0.5), 55, [10, 11, 55]],
    ["stuck on the top value", sequence(0.999), 99, [10, 11, 99]],
    // Values outside [0, 1) are misses, never 100 or NaN.
    ["always 1", sequence(1), 10, [10, 11, 12]],
    ["NaN", sequence(Number.NaN), 10, [10, 11, 12]],
    ["negative", sequence(-0.5), 10, [10, 11, 12]],
  ])("%s", (_name, entropy, correct, options) => {
    const c = createPairingChallenge(MACHINE, 0, entropy);
    expect(c.correct).toBe(correct);
    expect([...c.options].sort((a, b) => a - b)).toEqual(options);
  });

  it("keeps drawing after a miss before it falls back to scanning", () => {
    // 0.5 → 55; 0.5 again is taken, 0 → 10; then 0 is taken and 0.1 → 19.
    const c = createPairingChallenge(MACHINE, 0, sequence(0.5, 0.5, 0, 0, 0.1, 0, 0));
    expect(c.correct).toBe(55);
    expect([...c.options].sort((a, b) => a - b)).toEqual([10, 19, 55]);
  });

  it("shuffles from the last position down", () => {
    // Draws 55, 10, 19, then swaps position 2 with 0 and position 1 with 1.
    const c = createPairingChallenge(MACHINE, 0, sequence(0.5, 0, 0.1, 0, 0.5));
    expect(c.options).toEqual([19, 10, 55]);
  });

  it("names the machine and expires a minute after creation, or after the given lifetime", () => {
    expect(createPairingChallenge(MACHINE, 5_000, seeded(3))).toMatchObject({
      machineId: "ws-tauri",
      machineName: "Ordinateur de Ada",
      expiresAt: 65_000,
    });
    expect(createPairingChallenge(MACHINE, 5_000, seeded(3), 1_000).expiresAt).toBe(6_000);
  });
});

describe("judgePairingGuess", () => {
  const challenge = { correct: 42, expiresAt: 60_000 };
  it.each([
    [42, 59_999, "paired"],
    [41, 59_999, "wrong"],
    [42, 60_000, "expired"],
    [41, 60_001, "expired"],
  ])("%s at %s ms is %s", (value, now, result) => {
    expect(judgePairingGuess(challenge, value, now)).toBe(result);
  });
});

describe("remaining time", () => {
  it.each([
    [59_001, "1:00"],
    [60_000, "1:00"],
    [59_000, "0:59"],
    [1, "0:01"],
    [0, "0:00"],
    [61_000, "1:01"],
    [-5, "0:00"],
    [Number.NaN, "0:00"],
  ])("%s ms shows %s", (ms, text) => {
    expect(formatRemaining(ms)).toBe(text);
  });

  it("never goes below zero", () => {
    expect(remainingMs({ expiresAt: 10_000 }, 4_000)).toBe(6_000);
    expect(remainingMs({ expiresAt: 10_000 }, 12_000)).toBe(0);
  });
});

describe("a challenge read from the service", () => {
  const sound = {
    machineId: "ws-tauri",
    machineName: "Ordinateur",
    correct: 42,
    options: [17, 42, 88],
    expiresAt: 60_000,
  };

  it("is taken as it is when every field holds", () => {
    expect(challengeFromWire(sound)).toEqual(sound);
    expect(challengeFromWire({ ...sound, machineName: undefined })?.machineName).toBe("");
  });

  it.each([
    ["not an object", "défi"],
    ["null", null],
    ["no machine id", { ...sound, machineId: "" }],
    ["no options", { ...sound, options: undefined }],
    ["two equal options", { ...sound, options: [42, 42, 88] }],
    ["two options", { ...sound, options: [42, 88] }],
    ["options without the correct one", { ...sound, options: [17, 43, 88] }],
    ["an option out of range", { ...sound, options: [9, 42, 88] }],
    ["a correct number as text", { ...sound, correct: "42" }],
    ["a fractional number", { ...sound, correct: 42.5, options: [17, 42.5, 88] }],
    ["an expiry that is not finite", { ...sound, expiresAt: Number.POSITIVE_INFINITY }],
    ["an expiry as text", { ...sound, expiresAt: "60000" }],
  ])("is refused with %s", (_name, wire) => {
    expect(challengeFromWire(wire)).toBeNull();
  });

  it.each([
    ["paired", "paired"],
    ["wrong", "wrong"],
    ["expired", "expired"],
    ["no-challenge", "no-challenge"],
    ["PAIRED", "no-challenge"],
    [undefined, "no-challenge"],
    [1, "no-challenge"],
  ])("guess answer %s reads as %s", (wire, result) => {
    expect(guessResultOf(wire)).toBe(result);
  });
});
