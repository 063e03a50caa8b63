// Dictation and assistant through the engines a user runs beside the service: the real program,
// the local service pointed at a fake speech recogniser and a fake chat model, the test
// microphone playing a French sentence, and the GTK test window as the other application. No
// transcript is scripted: every text comes from the fakes.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor, type Process } from "../../../scripts/harness/app";
import { commandName, processTree } from "../../../scripts/harness/proc";
import { invoke, type Session } from "../../../scripts/harness/webdriver";
import { windowsOf } from "../../../scripts/harness/x11";
import { FakeEngine } from "../../../service/testing/fake-engines";
import {
  activateTestWindow,
  editorText,
  entryText,
  holdToDictate,
  startTestWindow,
  toasts,
  useDictationProgram,
  watchToasts,
  xdotool,
} from "./dictation-support";

const HEARD = "Toux sèche depuis trois jours, sans fièvre.";
const STRUCTURED = "Motif : toux sèche depuis trois jours. Pas de fièvre.";

describe("dictation and assistant through the user's recogniser and chat model", () => {
  let recognizer: FakeEngine;
  let chat: FakeEngine;
  const desk = useDictationProgram(
    "orvane-engines-",
    async () => {
      recognizer = await FakeEngine.start();
      chat = await FakeEngine.start();
    },
    () => ({
      env: {
        ORVANE_SERVICE_RECOGNIZER_URL: recognizer.url,
        ORVANE_SERVICE_RECOGNIZER_API: "whisper-cpp",
        ORVANE_SERVICE_LLM_URL: chat.url,
        ORVANE_SERVICE_LLM_MODEL: "modele-local",
      },
    }),
  );
  const page = (): Session => desk.page;
  const programPid = () =>
    processTree(desk.driver.process.pid).find((pid) => commandName(pid) === "main")!;
  let window: Process | undefined;

  beforeAll(async () => {
    await watchToasts(page());
  });
  afterAll(async () => {
    await window?.stop();
    await recognizer?.stop();
    await chat?.stop();
  });

  const mainWithoutFocus = () =>
    waitFor("main without the focus", async () => {
      const focused = await invoke(page(), "plugin:window|is_focused", { label: "main" });
      return focused.ok && focused.value === false ? true : undefined;
    });
  const destructiveToasts = async () => (await toasts(page())).filter((t) => t.destructive);
  const shown = (selector: string) =>
    page()
      .execute<boolean>(`return !!document.querySelector(arguments[0]);`, [selector])
      .then((found) => (found ? true : undefined));

  it("puts the recogniser's text into the focused entry", async () => {
    recognizer.behave({ kind: "answer", body: { text: ` ${HEARD}\n` } });
    window = await startTestWindow();
    await mainWithoutFocus();
    await holdToDictate(desk.view, desk.mic, 1);

    await waitFor("the recogniser's text in the entry", () =>
      entryText(window!) === HEARD ? true : undefined,
    );
    expect(recognizer.requests).toHaveLength(1);
    expect(recognizer.requests[0]).toMatchObject({
      path: "/inference",
      fields: { language: "fr", response_format: "json" },
      file: { type: "audio/wav" },
    });
    expect(await destructiveToasts()).toEqual([]);
  });

  it("has an assistant dictation structured by the chat model into a new document", async () => {
    recognizer.behave({ kind: "answer", body: { text: HEARD } });
    chat.behave({ kind: "answer", body: FakeEngine.chatAnswer(STRUCTURED) });
    const main = windowsOf(programPid()).get("main")!;
    xdotool("windowactivate", "--sync", main.id);
    // A new document, then the rail's switch into the assistant mode.
    await page().click(await page().findElement("header button"));
    await waitFor("the new document's editor", () => shown(".orvane-doc-content"));
    await page().click(await page().findElement('[aria-label="Mode de dictée"] [role="switch"]'));
    await waitFor("the assistant mode", () =>
      shown('[aria-label="Mode de dictée"] [role="switch"][aria-checked="true"]'),
    );

    const before = new Set((await desk.view.recordings()).map((r) => r.session_id));
    xdotool("key", "F5");
    await waitFor("a recording at the service", async () =>
      (await desk.view.recordings()).find((r) => !before.has(r.session_id)),
    );
    await desk.mic.play(1).exited;
    xdotool("key", "F5");

    await waitFor("the model's text in the document", async () =>
      (await editorText(page())) === STRUCTURED ? true : undefined,
    );
    const restructure = chat.requests.find((r) =>
      (r.json as { messages: { content: string }[] }).messages.some((m) => m.content === HEARD),
    );
    expect(restructure).toMatchObject({
      path: "/v1/chat/completions",
      json: { model: "modele-local" },
    });
  });

  it("with the recogniser down, the dictation fails with the usual text and writes nothing", async () => {
    await recognizer.stop();
    await page().execute("window.__toasts.length = 0;");
    await activateTestWindow();
    await mainWithoutFocus();
    const textBefore = entryText(window!);
    const recording = await holdToDictate(desk.view, desk.mic, 1);

    await waitFor("the failure's toast", async () =>
      (await destructiveToasts()).some((t) => t.text.includes("Échec de la reconnaissance vocale"))
        ? true
        : undefined,
    );
    expect(entryText(window!)).toBe(textBefore);
    expect(await desk.service.control("GET", `/recordings/${recording}/record`)).toMatchObject({
      status: "failed",
      raw_transcript: "",
      final_text: "",
    });
  });
});
