import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { decodeWav, encodeWav } from "../audio";
import { SoundPlayer, type SoundName } from "./sounds";

function fakeAudio() {
  const played: string[] = [];
  const pending: (() => void)[] = [];
  // Sources started and not yet ended, and what the context was asked.
  const sounding: (() => void)[] = [];
  const calls: string[] = [];
  const context = {
    state: "suspended" as AudioContextState,
    destination: {},
    createGain: () => ({ gain: { value: 1 }, connect: () => undefined }),
    createBufferSource: () => {
      const source = {
        buffer: null as { name: string } | null,
        onended: null as (() => void) | null,
        connect: () => undefined,
        disconnect: () => undefined,
        start: () => {
          played.push(source.buffer?.name ?? "?");
          sounding.push(() => source.onended?.());
        },
      };
      return source;
    },
    resume: async () => {
      calls.push("resume");
      context.state = "running";
    },
    // The state changes once the promise settles, as a real context does.
    suspend: async () => {
      calls.push("suspend");
      await Promise.resolve();
      context.state = "suspended";
    },
  };
  // Each sound's file is a WAV whose rate names it.
  const names: string[] = [];
  let now = 0;
  const target = new EventTarget();
  const player = new SoundPlayer({
    createContext: () => {
      calls.push("create");
      return context as unknown as AudioContext;
    },
    createBuffer: (samples) => ({ name: names[samples.sampleRate - 1] }) as unknown as AudioBuffer,
    fetchBytes: (url) =>
      new Promise((resolve) =>
        pending.push(() => {
          names.push(url.replace(/.*\/|\..*$/g, ""));
          resolve(encodeWav([0.5], names.length));
        }),
      ),
    now: () => now,
    target,
  });
  return {
    player,
    played,
    calls,
    press: () => target.dispatchEvent(new Event("keydown")),
    /** The oldest sound still playing comes to its end. */
    end: () => sounding.shift()?.(),
    decodeAll: async () => {
      await new Promise((r) => setTimeout(r, 0));
      pending.splice(0).forEach((finish) => finish());
      await new Promise((r) => setTimeout(r, 0));
    },
    at: (ms: number) => (now = ms),
  };
}

describe("SoundPlayer", () => {
  let audio: ReturnType<typeof fakeAudio>;
  beforeEach(() => {
    audio = fakeAudio();
  });

  it.each<[string, [number, SoundName][], string[]]>([
    [
      "the same sound twice within 300 ms plays once",
      [
        [0, "start"],
        [200, "start"],
      ],
      ["dictation-start"],
    ],
    [
      "the same sound 300 ms later plays again",
      [
        [0, "start"],
        [300, "start"],
      ],
      ["dictation-start", "dictation-start"],
    ],
    [
      "two different sounds 100 ms apart both play",
      [
        [0, "start"],
        [100, "error"],
      ],
      ["dictation-start", "dictation-error"],
    ],
  ])("%s", async (_name, plays, expected) => {
    audio.player.preload();
    await audio.decodeAll();
    for (const [ms, name] of plays) {
      audio.at(ms);
      audio.player.play(name);
    }
    expect(audio.played).toEqual(expected);
  });

  it("a sound asked before its decoding finished is silent, and does not hold back the next", async () => {
    audio.player.preload();
    audio.player.play("start");
    await audio.decodeAll();
    audio.at(10);
    audio.player.play("start");
    expect(audio.played).toEqual(["dictation-start"]);
  });

  it.each<[string, (a: typeof audio) => void]>([
    ["the first gesture", (a) => a.press()],
    ["the first sound", (a) => a.player.play("start")],
  ])("makes and starts its context with %s, not with the page", async (_name, first) => {
    audio.player.preload();
    await audio.decodeAll();
    expect(audio.calls).toEqual([]);
    expect(audio.player.outputReady).toBe(false);
    first(audio);
    expect(audio.calls).toEqual(["create", "resume"]);
    expect(audio.player.outputReady).toBe(true);
  });

  it("runs the context only while a sound plays", async () => {
    const settle = () => new Promise((r) => setTimeout(r, 0));
    audio.player.preload();
    await audio.decodeAll();
    audio.player.play("start");
    audio.calls.shift();
    audio.at(100);
    audio.player.play("error");
    expect(audio.calls).toEqual(["resume"]);
    audio.end();
    expect(audio.calls).toEqual(["resume"]);
    audio.end();
    expect(audio.calls).toEqual(["resume", "suspend"]);
    await settle();
    audio.at(5_000);
    audio.player.play("stop");
    audio.end();
    await settle();
    expect(audio.calls).toEqual(["resume", "suspend", "resume", "suspend"]);
    // A sound asked for while the context is being suspended resumes it once suspended.
    audio.at(10_000);
    audio.player.play("start");
    audio.end();
    audio.at(10_100);
    audio.player.play("stop");
    await settle();
    expect(audio.calls.slice(4)).toEqual(["resume", "suspend", "resume"]);
    expect(audio.played).toEqual([
      "dictation-start",
      "dictation-error",
      "dictation-stop",
      "dictation-start",
      "dictation-stop",
    ]);
  });
});

describe("the sounds we ship", () => {
  const folder = join(__dirname, "../assets/sounds");
  it.each(readdirSync(folder).filter((f) => f.endsWith(".wav")))(
    "%s reads without a context",
    (file) => {
      const bytes = readFileSync(join(folder, file));
      const decoded = decodeWav(
        bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength),
      );
      expect(decoded?.sampleRate).toBe(48_000);
      expect(decoded?.channels[0]?.length).toBeGreaterThan(4_800);
    },
  );
});
