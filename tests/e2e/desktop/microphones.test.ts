// The microphones the page lists and the one the native capture opens, on the private sound
// server: a second test microphone named "TestMic" beside the harness's, so that the chosen one
// is not simply the default.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { invoke, type Session } from "../../../scripts/harness/webdriver";
import { useDictationProgram } from "./dictation-support";

const CHOSEN = "TestMic";
const CHOSEN_SOURCE = "orvane_chosen_mic";

describe("the microphone list and the chosen microphone", () => {
  // The private sound server's address, known once the test microphone is up.
  let micEnv: Record<string, string> = {};
  const pactl = (...args: string[]) =>
    execFileSync("pactl", args, {
      encoding: "utf8",
      env: { ...process.env, ...micEnv },
    });
  const desk = useDictationProgram("orvane-microphones-", (mic) => {
    micEnv = mic.env;
    pactl(
      "load-module",
      "module-remap-source",
      `source_name=${CHOSEN_SOURCE}`,
      "master=orvane_test_sink.monitor",
      `source_properties=device.description=${CHOSEN}`,
    );
  });
  const page = (): Session => desk.page;

  /** Index of a source by name in `pactl list short sources`. */
  const sourceIndex = (name: string) =>
    pactl("list", "short", "sources")
      .split("\n")
      .map((line) => line.split("\t"))
      .find((fields) => fields[1] === name)?.[0];

  /**
   * The sources that programs' recording streams read (the remap modules' own are left out, and
   * so is the harness's recorder that keeps the test sink's monitor at a 10 ms pace).
   */
  const readSources = () => {
    const pace = sourceIndex("orvane_test_sink.monitor");
    return pactl("list", "short", "source-outputs")
      .split("\n")
      .map((line) => line.split("\t"))
      .filter((fields) => fields.length > 2 && fields[2] !== "-" && fields[1] !== pace)
      .map((fields) => fields[1]);
  };

  it("lists the sound server's microphones by name, without monitors", async () => {
    // What the microphone list does: ask for the microphone once, then enumerate.
    const labels = await page().executeAsync<string[] | string>(
      `const done = arguments[0];
       navigator.mediaDevices.getUserMedia({ audio: true })
         .then((stream) => { stream.getTracks().forEach((t) => t.stop());
                             return navigator.mediaDevices.enumerateDevices(); })
         .then((devices) => done(devices.filter((d) => d.kind === "audioinput").map((d) => d.label)),
               (error) => done(String(error)));`,
    );
    expect(labels).toEqual(
      expect.arrayContaining([CHOSEN, "Micro de test Orvane"]),
    );
    expect(
      (labels as string[]).filter((label) => /monitor/i.test(label)),
    ).toEqual([]);
  });

  it.each([
    [CHOSEN, CHOSEN_SOURCE],
    ["Micro de test Orvane", "orvane_test_mic"],
  ])("a capture with %s chosen reads that source", async (label, source) => {
    const started = await invoke(page(), "start_native_capture", {
      deviceName: label,
      captureSystemAudio: false,
    });
    expect(started).toEqual({ ok: true, value: null });
    try {
      const index = sourceIndex(source);
      expect(index).toBeDefined();
      await waitFor(`a stream on ${source}`, () =>
        readSources().includes(index!) ? true : undefined,
      );
      expect(readSources()).toEqual([index]);
    } finally {
      await invoke(page(), "stop_native_capture");
    }
    await waitFor("the stream closed", () =>
      readSources().length === 0 ? true : undefined,
    );
  });
});
