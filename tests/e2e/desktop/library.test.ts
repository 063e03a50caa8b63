import { mkdirSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import type { TestUser } from "../../../service/testing/launch";
import { STARTED_LINE, mainPageReady, pageAnonymousId, signIn } from "./dictation-support";
import { startTestService, type TestService } from "../support/service";
import { removeHome } from "./support";

const STORE_FILE = "orvane-local-library.json";

function goTo(page: Session, path: string): Promise<unknown> {
  return page.execute(
    `history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));`,
    [path],
  );
}

/** Clicks the button whose text is `label`, once it is there. */
function clickButton(page: Session, label: string): Promise<true> {
  return waitFor(`the button « ${label} »`, async () => {
    const clicked = await page.execute<boolean>(
      `const b = [...document.querySelectorAll("button")].find((x) => x.textContent.trim() === arguments[0] && !x.disabled);
       if (!b) return false;
       b.click();
       return true;`,
      [label],
    );
    return clicked ? true : undefined;
  });
}

async function typeInto(page: Session, selector: string, text: string): Promise<void> {
  const element = await waitFor(`${selector} on the page`, () =>
    page.findElement(selector).catch(() => undefined),
  );
  await page.click(element);
  await page.sendKeys(element, text);
}

function shownText(page: Session, text: string): Promise<true> {
  return waitFor(`« ${text} » on the page`, async () =>
    (await page.execute<boolean>(`return document.body.innerText.includes(arguments[0]);`, [text]))
      ? true
      : undefined,
  );
}

function findStoreFile(dir: string): string | undefined {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      const found = findStoreFile(path);
      if (found) return found;
    } else if (entry.name === STORE_FILE) return path;
  }
  return undefined;
}

describe("templates in the program", () => {
  let service: TestService;
  const home = mkdtempSync(join(tmpdir(), "orvane-library-"));
  let driver: Driver | undefined;

  async function startProgram(): Promise<Session> {
    const homes: Record<string, string> = {};
    for (const name of ["data", "config", "cache"]) {
      mkdirSync(join(home, name), { recursive: true });
      homes[`XDG_${name.toUpperCase()}_HOME`] = join(home, name);
    }
    driver = await Driver.start([], { ORVANE_API_BASE_URL: service.url, ...homes });
    await driver.process.waitForOutput(STARTED_LINE);
    await mainPageReady(driver.session);
    return driver.session;
  }

  beforeAll(async () => {
    service = await startTestService();
  });

  afterAll(async () => {
    await driver?.stop();
    await service?.stop();
    removeHome(home);
  });

  it("keeps an anonymous template in the store file, lists it after a restart and uploads it to the computer's first account", async () => {
    let page = await startProgram();
    const anonId = await pageAnonymousId(page);
    await goTo(page, "/templates");
    await shownText(page, "Aucun modèle pour l'instant.");
    await clickButton(page, "Nouveau");
    await typeInto(page, 'input[placeholder="Ex. Consultation standard"]', "Bilan du poste");
    await typeInto(page, ".template-editor-content", "Patient de {âge} ans. [à compléter]");
    await clickButton(page, "Enregistrer");
    await shownText(page, "Bilan du poste");

    const file = await waitFor("the library's store file", () => findStoreFile(join(home, "data")));
    const entries = JSON.parse(readFileSync(file, "utf8")) as Record<string, unknown>;
    const entry = entries[`snapshot:anon:${anonId}`] as {
      stash: { templates: { name: string; content: string }[] };
    };
    expect(entry.stash.templates.map((t) => t.name)).toEqual(["Bilan du poste"]);
    expect(entry.stash.templates[0]!.content).toBe("<p>Patient de {âge} ans. [à compléter]</p>");
    expect(readFileSync(file, "utf8")).not.toContain("template-variable");

    await driver!.stop();
    page = await startProgram();
    await goTo(page, "/templates");
    await shownText(page, "Bilan du poste");

    const user = (await service.control("POST", "/users", {})) as TestUser;
    await signIn(page, user);
    await waitFor("the template on the service", async () => {
      const response = await fetch(`${service.url}/api/v1/private-templates`, {
        headers: { Authorization: `Bearer ${user.access_token}` },
      });
      const { templates } = (await response.json()) as { templates: { name: string }[] };
      return templates.some((t) => t.name === "Bilan du poste") ? true : undefined;
    });
  });
});
