// Voice edits end to end: in assistant mode, an instruction dictated while the GTK test window's
// entry has the focus is previewed on the overlay and written into the entry once confirmed.
// The real program, the local service (scripted transcripts, edits and live partials) and the
// private sound server's test microphone.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor, type Process } from "../../../scripts/harness/app";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { invoke, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import {
  entryText,
  fillEntry as fillEntryWith,
  holdToDictate,
  mainPageReady,
  signIn,
  startTestWindow,
  useAssistantPreview,
  useDictationProgram,
  xdotool,
} from "./dictation-support";

const FIELD = "Motif : toux depuis trois jours.";
const EDITED = "Motif : fièvre depuis trois jours.";
const INSTRUCTION = "remplace toux par fièvre";
const EDIT = {
  anchor_before: "Motif : ",
  old_text: "toux",
  new_text: "fièvre",
};
// The compact card is 260 × 64; the preview grows it well past that.
const PREVIEW_MIN_WIDTH = 400;
// The preview's confirm and cancel keys, as the page registers them.
const PREVIEW_KEYS = ["CmdOrCtrl+Enter", "CmdOrCtrl+."];

describe("voice edits in another application", () => {
  const desk = useDictationProgram("orvane-voice-edits-");
  let window: Process | undefined;
  let user: TestUser;
  const page = (): Session => desk.page;
  const programPid = () =>
    processTree(desk.driver.process.pid).find((pid) => commandName(pid) === "main")!;
  const overlay = () => windowsOf(programPid()).get("overlay");

  beforeAll(async () => {
    await useAssistantPreview(page());
    user = (await desk.service.control("POST", "/users", {
      first_name: "Anne",
    })) as TestUser;
    await signIn(page(), user);
    // The focus tracker learns the focus from the changes it sees once it runs: started here,
    // as the program's own accessibility check does, it sees the test window's entry take it.
    await invoke(page(), "accessibility_permission_granted", {});
    window = await startTestWindow();
  });

  afterAll(async () => {
    await window?.stop();
  });

  /** The entry focused and holding `text` alone, the main window without the focus. */
  async function fillEntry(text: string): Promise<void> {
    await fillEntryWith(window!, text);
    await waitFor("main without the focus", async () => {
      const focused = await invoke(page(), "plugin:window|is_focused", {
        label: "main",
      });
      return focused.ok && focused.value === false ? true : undefined;
    });
  }

  // Folded, or hidden by a page that started after it was shown.
  const previewGone = () =>
    waitFor(
      "the preview folded",
      () => {
        const shown = overlay();
        return !shown?.mapped || shown.width < PREVIEW_MIN_WIDTH
          ? true
          : undefined;
      },
      20_000,
    );
  // A poll of the service that fails once is polled again.
  const recordingIds = () =>
    desk.view.recordings().then(
      (rows) => rows.map((r) => r.session_id),
      () => [] as string[],
    );

  const recordOf = (id: string) =>
    desk.service.control("GET", `/recordings/${id}/record`).then(
      (record) => record as { mode: string; final_text: string },
      () => undefined,
    );

  const journal = () =>
    page().execute<Record<string, number>>(
      `return JSON.parse(localStorage.getItem("orvane-deep-text-diagnostics") ?? "{}").state?.counts ?? {};`,
    );

  /** The instruction dictated over the entry's sentence, its edit scripted. */
  async function instruct(): Promise<{
    instruction: string;
    before: Set<string>;
  }> {
    await fillEntry(FIELD);
    await desk.view.script(INSTRUCTION);
    await desk.service.control("POST", "/ai-answers", {
      operation: "ai.edits",
      edits: [EDIT],
    });
    const before = new Set((await desk.view.recordings()).map((r) => r.session_id));
    // The previous preview gone: a dictation during one would find the slot still held.
    await previewGone();
    return { instruction: await holdToDictate(desk.view, desk.mic, 1), before };
  }

  /** The instruction dictated; resolves once the preview is on screen. */
  async function instructUntilPreview(): Promise<{
    instruction: string;
    before: Set<string>;
  }> {
    const { instruction, before } = await instruct();
    await waitFor(
      "the preview on the overlay",
      () => {
        const shown = overlay();
        return shown?.mapped && shown.width >= PREVIEW_MIN_WIDTH
          ? true
          : undefined;
      },
      30_000,
    );
    // The preview listens on a recording of its own: once that exists, the preview is this
    // page's (one left on screen by a reloaded page has no listening).
    await waitFor("the preview's listening", async () =>
      (await recordingIds()).some((id) => !before.has(id) && id !== instruction)
        ? true
        : undefined,
    );
    // Its keys are armed beside the listening, not before it: a key sent before its grab
    // would reach the entry instead.
    await waitFor("the preview's keys", async () => {
      for (const shortcut of PREVIEW_KEYS) {
        const registered = await invoke(
          page(),
          "plugin:global-shortcut|is_registered",
          { shortcut },
        );
        if (!registered.ok || registered.value !== true) return undefined;
      }
      return true;
    });
    expect(entryText(window!)).toBe(FIELD);
    return { instruction, before };
  }

  /** The recordings made for the preview's listening, which must leave no history record. */
  async function listeningLeftNoRecord(
    before: Set<string>,
    instruction: string,
  ): Promise<void> {
    const listening = (await recordingIds()).filter(
      (id) => !before.has(id) && id !== instruction,
    );
    expect(listening.length).toBeGreaterThan(0);
    for (const id of listening)
      await expect(
        desk.service.control("GET", `/recordings/${id}/record`),
      ).rejects.toThrow(/404/);
  }

  it("writes the previewed edit on Ctrl+Return, journals it and keeps its summary in the record", async () => {
    const { instruction, before } = await instructUntilPreview();
    xdotool("key", "ctrl+Return");
    await waitFor("the edited entry", () =>
      entryText(window!) === EDITED ? true : undefined,
    );
    await previewGone();
    const record = await waitFor("the edit summary in the record", async () => {
      const read = await recordOf(instruction);
      return read?.final_text.startsWith("--- modification assistant ---")
        ? read
        : undefined;
    });
    expect(record.mode).toBe("assistant");
    expect(record.final_text).toContain("« toux » → « fièvre »");
    expect(await journal()).toEqual({ applied: 1 });
    // Nothing but the edit reached the entry.
    expect(entryText(window!)).toBe(EDITED);
    await listeningLeftNoRecord(before, instruction);
  });

  it("leaves the entry as it was on Ctrl+period", async () => {
    const { instruction, before } = await instructUntilPreview();
    xdotool("key", "ctrl+period");
    await previewGone();
    await waitFor("the cancellation journaled", async () =>
      (await journal()).cancelled === 1 ? true : undefined,
    );
    expect(entryText(window!)).toBe(FIELD);
    await listeningLeftNoRecord(before, instruction);
  });

  it("still confirms with Ctrl+Return after the main page was reloaded during a preview", async () => {
    await instructUntilPreview();
    await page().execute("setTimeout(() => location.reload(), 0);");
    await new Promise((r) => setTimeout(r, 500));
    await mainPageReady(page());
    const { instruction } = await instructUntilPreview();
    xdotool("key", "ctrl+Return");
    await waitFor("the edited entry", () =>
      entryText(window!) === EDITED ? true : undefined,
    );
    await waitFor("the edit summary in the record", async () => {
      const read = await recordOf(instruction);
      return read?.final_text.startsWith("--- modification assistant ---")
        ? true
        : undefined;
    });
  });

  it("confirms on a spoken « applique » without any key", async () => {
    const { instruction, before } = await instruct();
    // For the next recording: the preview's listening, which starts after the transcription.
    await desk.service.control("POST", "/live-partials", {
      partials: ["euh", "euh applique"],
    });
    await waitFor("the edited entry", () =>
      entryText(window!) === EDITED ? true : undefined,
    );
    await listeningLeftNoRecord(before, instruction);
  });
});
