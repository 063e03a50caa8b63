// The assistant end to end: the real program, the local service in test mode with the
// restructuring failing and then answering, the test microphone playing a French sentence.
import { beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { commandName, processTree } from "../../../scripts/harness/proc";
import type { Session } from "../../../scripts/harness/webdriver";
import {
  clickToastAction,
  dictateWithF5,
  editorText,
  toasts,
  useDictationProgram,
  watchToasts,
} from "./dictation-support";

const TRANSCRIPT = "Douleur thoracique depuis ce matin, sans fièvre.";
const ANSWER = "Motif : douleur thoracique depuis ce matin. Pas de fièvre.";

describe("an assistant dictation into a new document", () => {
  const desk = useDictationProgram("orvane-assistant-");
  const page = (): Session => desk.page;
  const programPid = () =>
    processTree(desk.driver.process.pid).find((pid) => commandName(pid) === "main")!;

  beforeAll(async () => {
    await watchToasts(page());
  });

  const shown = (selector: string) =>
    page()
      .execute<boolean>(`return !!document.querySelector(arguments[0]);`, [selector])
      .then((found) => (found ? true : undefined));

  it("keeps the transcript when the restructuring is missing, and Relancer offers the answer for review", async () => {
    // A new document, then the rail's switch into the assistant mode.
    await page().click(await page().findElement("header button"));
    await waitFor("the new document's editor", () => shown(".orvane-doc-content"));
    await page().click(await page().findElement('[aria-label="Mode de dictée"] [role="switch"]'));
    await waitFor("the assistant mode", () =>
      shown('[aria-label="Mode de dictée"] [role="switch"][aria-checked="true"]'),
    );

    await desk.service.control("POST", "/faults", { operation: "ai.restructure", status: 404 });
    await dictateWithF5(desk.view, desk.mic, programPid(), TRANSCRIPT);

    await waitFor("the transcript in the document", async () =>
      (await editorText(page())) === TRANSCRIPT ? true : undefined,
    );
    await waitFor("the failure's toast", async () =>
      (await toasts(page())).some((t) => t.text.includes("Mise en forme IA indisponible"))
        ? true
        : undefined,
    );
    expect(await editorText(page())).not.toMatch(/Antécédents/);
    expect((await desk.view.requests("ai.restructure")).map((r) => r.status)).toEqual([404]);

    await desk.service.control("POST", "/ai-answers", {
      operation: "ai.restructure",
      text: ANSWER,
    });
    await clickToastAction(page(), "Relancer");
    await waitFor("the answer proposed in the editor", async () =>
      (await shown(".orvane-doc-content del.diff-del")) &&
      (await shown(".orvane-doc-content ins.diff-ins"))
        ? true
        : undefined,
    );
    const confirm = await page().execute<boolean>(
      `const bar = document.querySelector('[role="toolbar"][aria-label="Valider ou annuler la suggestion"]');
       const b = bar && [...bar.querySelectorAll("button")].find((x) => x.textContent.trim() === "Valider");
       if (!b) return false;
       b.click();
       return true;`,
    );
    expect(confirm).toBe(true);
    await waitFor("the answer as the document's text", async () =>
      (await editorText(page())) === ANSWER ? true : undefined,
    );
    expect(await shown('[role="toolbar"][aria-label="Valider ou annuler la suggestion"]')).toBe(
      undefined,
    );
  });
});
