// A feedback report sent from the main window's dialog reaches the local service as the page
// built it: keys in their order, with the page's anonymous session as its sender.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import { startTestService, type TestService } from "../support/service";
import { pageAnonymousId } from "./dictation-support";
import { programHomes, removeHome } from "./support";

interface KeptReport {
  report: Record<string, unknown>;
  sender: { kind: string; anon_id?: string };
}

/** Clicks the button of the open dialog whose text holds `text`, as the user would. */
async function clickDialogButton(page: Session, text: string): Promise<void> {
  await waitFor(
    `the button « ${text} »`,
    async () =>
      (await page.execute<boolean | null>(
        `const button = [...document.querySelectorAll('[role="dialog"] button')]
         .find((b) => b.textContent.includes(arguments[0]) && !b.disabled);
       if (!button) return false;
       button.setAttribute("data-e2e-target", "");
       return true;`,
        [text],
      )) || undefined,
  );
  const element = await page.findElement("[data-e2e-target]");
  await page.execute(
    `document.querySelector("[data-e2e-target]").removeAttribute("data-e2e-target");`,
  );
  await page.click(element);
}

describe("feedback from the desktop program", () => {
  let service: TestService;
  let driver: Driver;
  const page = (): Session => driver.session;
  const home = mkdtempSync(join(tmpdir(), "orvane-feedback-"));

  beforeAll(async () => {
    service = await startTestService();
    const homes = programHomes(home);
    driver = await Driver.start([], {
      ORVANE_API_BASE_URL: service.url,
      ...homes,
    });
  });

  afterAll(async () => {
    await driver?.stop();
    await service?.stop();
    removeHome(home);
  });

  it("sends the dialog's report, read back with its keys in order", async () => {
    const anonymousId = await pageAnonymousId(page());
    await waitFor(
      "the feedback button",
      async () =>
        (await page().execute<boolean>(
          `return document.querySelector('button[aria-label="Donner mon avis"]') !== null;`,
        )) || undefined,
    );
    await page().click(await page().findElement('button[aria-label="Donner mon avis"]'));
    await clickDialogButton(page(), "Signaler un bug");
    const message = `Le micro coupe après la pause. ${"Détails ".repeat(20)}`.trim();
    await page().sendKeys(await page().findElement("#feedback-dialog-message"), message);
    await clickDialogButton(page(), "Envoyer au fondateur");

    const [kept] = await waitFor("the report at the service", async () => {
      const { reports } = (await service.control("GET", "/feedback-reports")) as {
        reports: KeptReport[];
      };
      return reports.length ? reports : undefined;
    });
    expect(Object.keys(kept!.report)).toEqual([
      "report_type",
      "context",
      "occurred_at",
      "environment",
      "application",
      "interface",
      "title",
    ]);
    expect(kept!.report).toMatchObject({
      report_type: "bug",
      context: message,
      environment: "PROD",
      application: "orvane",
      interface: "desktop",
      title: message.slice(0, 80),
    });
    expect(kept!.sender).toEqual({ kind: "anonymous", anon_id: anonymousId });
    await waitFor(
      "the dialog closed",
      async () =>
        (await page().execute<boolean>(
          `return document.querySelector('[role="dialog"]') === null;`,
        )) || undefined,
    );
  });
});
