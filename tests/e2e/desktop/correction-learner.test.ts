// The correction learner end to end: a dictation pasted into the GTK test window, one word of
// it retyped there by hand, and the learning entry that the main page sends to the service.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor, type Process } from "../../../scripts/harness/app";
import { invoke, type Session } from "../../../scripts/harness/webdriver";
import {
  activateTestWindow,
  entryText,
  signIn,
  startTestWindow,
  toasts,
  useDictationProgram,
  watchToasts,
  xdotool,
} from "./dictation-support";

const PASTED = "Le patient prend du Kardégik le matin.";

interface Correction {
  wrong_form: string;
  correct_form: string;
  status: string;
  source?: string;
}

describe("learning a correction made by hand in another application", () => {
  const desk = useDictationProgram("orvane-learner-");
  let window: Process | undefined;
  let user: TestUser;
  const page = (): Session => desk.page;

  beforeAll(async () => {
    user = (await desk.service.control("POST", "/users", {})) as TestUser;
    await signIn(page(), user);
    await watchToasts(page());
  });

  afterAll(async () => {
    await window?.stop();
  });

  const corrections = async () =>
    (
      (await desk.view.api(
        user.access_token,
        "GET",
        "/api/post-processing/corrections/voice_dictation",
      )) as { corrections: Correction[] }
    ).corrections;

  it("turns a drug name retyped after the paste into one learning entry, with its toast", async () => {
    window = await startTestWindow();
    await activateTestWindow();
    await waitFor("main without the focus", async () => {
      const focused = await invoke(page(), "plugin:window|is_focused", { label: "main" });
      return focused.ok && focused.value === false ? true : undefined;
    });
    await desk.view.script(PASTED);
    const before = new Set((await desk.view.recordings()).map((r) => r.session_id));
    xdotool("keydown", "ctrl+alt+d");
    try {
      await waitFor("a recording at the service", async () =>
        (await desk.view.recordings()).some((r) => !before.has(r.session_id)) ? true : undefined,
      );
      await desk.mic.play(1).exited;
    } finally {
      xdotool("keyup", "d", "alt", "ctrl");
    }
    await waitFor("the dictation in the entry", () =>
      entryText(window!) === PASTED ? true : undefined,
    );

    // The caret after the pasted text: back over " le matin.", the word erased and typed again.
    xdotool("key", "--clearmodifiers", "End");
    xdotool("key", "--repeat", String(" le matin.".length), "--delay", "20", "Left");
    xdotool("key", "--repeat", String("Kardégik".length), "--delay", "20", "BackSpace");
    xdotool("type", "--delay", "40", "Kardegic");
    await waitFor("the corrected entry", () =>
      entryText(window!) === PASTED.replace("Kardégik", "Kardegic") ? true : undefined,
    );

    // Learned once the field has stayed the same for a second, read every 300 ms through the
    // accessibility bus, which a loaded desktop slows down. A word typed slowly may first be
    // learned from its first letters; that entry is replaced.
    const learned = await waitFor(
      "the learning entry at the service",
      async () => {
        const list = await corrections();
        return list.length === 1 && list[0]!.correct_form === "Kardegic" ? list : undefined;
      },
      15_000,
    );
    expect(learned).toEqual([
      expect.objectContaining({
        wrong_form: "Kardégik",
        correct_form: "Kardegic",
        source: "auto",
        status: "learning",
      }),
    ]);
    await waitFor("the toast on the main page", async () =>
      (await toasts(page())).some(
        (t) => t.text.includes("Dictionnaire") && t.text.includes("« Kardégik » → « Kardegic »"),
      )
        ? true
        : undefined,
    );
    // Nothing more is learned from the same change.
    await new Promise((r) => setTimeout(r, 1_500));
    expect(await corrections()).toHaveLength(1);
  });
});
