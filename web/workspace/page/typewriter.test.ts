import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { typewriterReveal } from "./typewriter";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("typewriterReveal", () => {
  it("shows one code point more per interval from the first at once, then finishes", async () => {
    const shown: string[] = [];
    const reveal = typewriterReveal("a😀b", (text) => shown.push(text));
    expect(shown).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(48);
    expect(shown).toEqual(["a", "a😀", "a😀b"]);
    await expect(reveal.finished).resolves.toBeUndefined();
  });

  it("stops where it is, or completes the whole text", async () => {
    const stopped: string[] = [];
    typewriterReveal("abcd", (text) => stopped.push(text)).stop();
    const completed: string[] = [];
    typewriterReveal("abcd", (text) => completed.push(text)).complete();
    await vi.advanceTimersByTimeAsync(200);
    expect(stopped).toEqual(["a"]);
    expect(completed).toEqual(["a", "abcd"]);
    const empty: string[] = [];
    await typewriterReveal("", (text) => empty.push(text)).finished;
    expect(empty).toEqual([""]);
  });
});
