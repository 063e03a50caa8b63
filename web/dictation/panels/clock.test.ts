import { describe, expect, it } from "vitest";
import { elapsedSeconds, formatClock } from "./clock";

describe("clock", () => {
  it.each([
    [3599.7, "59:59"],
    [-3, "00:00"],
    [61, "01:01"],
    [Number.NaN, "00:00"],
    [6000, "100:00"],
  ])("formatClock(%s) is %s", (seconds, text) => expect(formatClock(seconds)).toBe(text));

  it.each([
    [null, 5_000, 0],
    [1_000, 3_999, 2],
    [5_000, 1_000, 0],
  ])("elapsedSeconds(%s, %s) is %s", (start, now, seconds) =>
    expect(elapsedSeconds(start, now)).toBe(seconds),
  );
});
