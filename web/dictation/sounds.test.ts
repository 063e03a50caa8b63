import { beforeEach, describe, expect, it } from "vitest";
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
    decodeAudioData: (bytes: ArrayBuffer) =>
      new Promise((resolve) =>
        pending.push(() => resolve({ name: new TextDecoder().decode(bytes) })),
      ),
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
  let now = 0;
  const player = new SoundPlayer({
    createContext: () => context as unknown as AudioContext,
    fetchBytes: async (url) => new TextEncoder().encode(url.replace(/.*\/|\..*$/g, "")).buffer,
    now: () => now,
    target: null,
  });
  return {
    player,
    played,
    calls,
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

  it("runs the context only while a sound plays", async () => {
    const settle = () => new Promise((r) => setTimeout(r, 0));
    audio.player.preload();
    await audio.decodeAll();
    audio.player.play("start");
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
