import { execFileSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import type { Session } from "../../../scripts/harness/webdriver";
import { startTestService, type TestService } from "../support/service";
import { useProgram } from "./support";

const EDITOR = ".orvane-doc-content";

// In-app navigation, as the router's links do it: the page is not reloaded.
function goTo(page: Session, path: string): Promise<unknown> {
  return page.execute(
    `history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));`,
    [path],
  );
}

async function element(page: Session, selector: string): Promise<string> {
  return waitFor(`${selector} on the page`, async () => {
    try {
      return await page.findElement(selector);
    } catch {
      return undefined;
    }
  });
}

const editorText = (page: Session) =>
  page.execute<string | null>(
    `const e = document.querySelector(arguments[0]); return e ? e.innerText.trim() : null;`,
    [EDITOR],
  );

async function newDocument(page: Session): Promise<string> {
  await goTo(page, "/");
  // The previous page's anonymous notice may still cover the header while it goes away.
  const button = await element(page, "header button");
  await waitFor("the header's button clicked", () =>
    page.click(button).then(
      () => true,
      () => undefined,
    ),
  );
  return waitFor("the new document's page", async () => {
    const match = /\/documents\/([^/]+)$/.exec(await page.url());
    return match && match[1] !== "new" ? match[1] : undefined;
  });
}

function xclip(target: string): string {
  return execFileSync("xclip", ["-selection", "clipboard", "-o", "-t", target], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
}

describe("documents in the program, anonymous", () => {
  let service: TestService | undefined;
  // The service is up before the program starts: its address is in the program's environment.
  beforeAll(async () => {
    service = await startTestService();
  });
  const program = useProgram(() => ({ ORVANE_API_BASE_URL: service?.url ?? "" }));

  beforeAll(async () => {
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await service?.stop();
  });

  it("keeps text typed 100 ms before leaving the document", async () => {
    const page = program.page;
    const id = await newDocument(page);
    const editor = await element(page, EDITOR);
    await page.click(editor);
    await page.sendKeys(editor, "Patient revu ce jour");
    await new Promise((done) => setTimeout(done, 100));
    await goTo(page, "/documents");
    await element(page, 'input[type="search"]');
    await goTo(page, `/documents/${id}`);
    await waitFor("the reopened text", async () =>
      (await editorText(page)) === "Patient revu ce jour" ? true : undefined,
    );
  });

  it("offers the bold passage as HTML with “Copier le texte”", async () => {
    const page = program.page;
    await newDocument(page);
    const editor = await element(page, EDITOR);
    await page.click(editor);
    await page.sendKeys(editor, "Conclusion gras");
    // Control+A, then the toolbar's bold button, which keeps the selection.
    await page.sendKeys(editor, "\uE009a\uE000");
    await page.click(await element(page, 'button[aria-label="Gras"]'));
    await waitFor("the bold passage", () =>
      page.execute<boolean>(`return !!document.querySelector(arguments[0] + " strong");`, [EDITOR]).then(
        (bold) => (bold ? true : undefined),
      ),
    );
    // Past the autosave delay, so that the list reads the saved document.
    await new Promise((done) => setTimeout(done, 1_500));
    await goTo(page, "/documents");
    await waitFor("the row's copy action", () =>
      page
        .execute<boolean>(
          `const row = [...document.querySelectorAll("li")].find((li) => li.textContent.includes("Conclusion gras"));
           const button = row && [...row.querySelectorAll("button")].find((b) => b.textContent.includes("Copier le texte"));
           if (button) button.setAttribute("data-e2e", "copy");
           return !!button;`,
        )
        .then((found) => (found ? true : undefined)),
    );
    await page.click(await element(page, '[data-e2e="copy"]'));
    await waitFor("text/html on the clipboard", () => {
      try {
        return xclip("TARGETS").split("\n").includes("text/html") ? true : undefined;
      } catch {
        return undefined;
      }
    });
    expect(xclip("text/html")).toContain("<strong>Conclusion gras</strong>");
    expect(xclip("UTF8_STRING").trim()).toBe("Conclusion gras");
  });
});
