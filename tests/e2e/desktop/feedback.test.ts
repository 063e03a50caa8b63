// A feedback report sent from the main window's dialog reaches the local service as the page
// built it: keys in their order, with the page's anonymous session as its sender. The feedback
// button and the thanks toast stay out from under the ambient widget over the window's corner.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import { startTestService, type TestService } from "../support/service";
import { windowsOf, type XWindow } from "../../../scripts/harness/x11";
import { pageAnonymousId, xdotool } from "./dictation-support";
import { programHomes, programPid, removeHome } from "./support";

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

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const overlaps = (a: Box, b: Box) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/**
 * Where the page's element (the last `selector` that holds `text`) lies on the screen, the main
 * window's client area being at `main`.
 */
async function onScreen(
  page: Session,
  main: XWindow,
  selector: string,
  text = "",
): Promise<Box | null> {
  const box = await page.execute<Box | null>(
    `const found = [...document.querySelectorAll(arguments[0])]
       .filter((e) => e.textContent.includes(arguments[1])).at(-1);
     if (!found) return null;
     const r = found.getBoundingClientRect();
     return { x: r.left, y: r.top, width: r.width, height: r.height };`,
    [selector, text],
  );
  return box && { ...box, x: main.x + box.x, y: main.y + box.y };
}

const BUTTON = 'button[aria-label="Donner mon avis"]';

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

  /** Opens the dialog from the round button and sends a bug report of `message`. */
  async function sendReport(message: string): Promise<void> {
    await waitFor(
      "the feedback button",
      async () =>
        (await page().execute<boolean>(`return document.querySelector(arguments[0]) !== null;`, [
          BUTTON,
        ])) || undefined,
    );
    await page().click(await page().findElement(BUTTON));
    await clickDialogButton(page(), "Signaler un bug");
    await page().sendKeys(await page().findElement("#feedback-dialog-message"), message);
    await clickDialogButton(page(), "Envoyer au fondateur");
  }

  it("sends the dialog's report, read back with its keys in order", async () => {
    const anonymousId = await pageAnonymousId(page());
    const message = `Le micro coupe après la pause. ${"Détails ".repeat(20)}`.trim();
    await sendReport(message);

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

  it("keeps the button and the thanks toast out from under the widget over the window's corner", async () => {
    const pid = programPid(driver.process.pid);
    const windows = () => windowsOf(pid);
    // Shown at start, at its default place: the screen's bottom right corner.
    const widget = await waitFor("the widget shown", () => {
      const found = windows().get("ambient-widget");
      return found?.mapped ? found : undefined;
    });
    const mainId = windows().get("main")!.id;
    const mainAt = (x: number, y: number, near: number) =>
      waitFor(`the main window's page at ${x}, ${y}`, () => {
        const found = windows().get("main");
        return found && Math.abs(found.x - x) <= near && Math.abs(found.y - y) <= near
          ? found
          : undefined;
      });
    // The main window's corner under the widget's middle. The window manager puts the frame
    // where it is asked: the page lands below the title bar, and the second move makes up for it.
    const target = { x: widget.x + 150 - 987, y: widget.y + 124 - 680 };
    xdotool("windowmove", mainId, String(target.x), String(target.y));
    let main = await mainAt(target.x, target.y, 60);
    xdotool("windowmove", mainId, String(2 * target.x - main.x), String(2 * target.y - main.y));
    main = await mainAt(target.x, target.y, 0);
    const box = (selector: string, text?: string) => onScreen(page(), main, selector, text);
    // The button's place with nothing over the corner (16 px in from it, 40 × 40).
    const inCorner = () => ({ x: main.x + main.width - 56, y: main.y + main.height - 56 });
    expect(overlaps({ ...inCorner(), width: 40, height: 40 }, widget)).toBe(true);
    await waitFor("the button out from under the widget", async () => {
      const found = await box(BUTTON);
      return found && !overlaps(found, widget) ? found : undefined;
    });

    // The first report's thanks, over the button, leaves after its display time.
    await waitFor("no toast left", async () =>
      (await box("[role=region] li")) === null ? true : undefined,
    );
    await sendReport("Le widget cache le coin de la fenêtre.");
    const thanks = await waitFor("the thanks toast", () =>
      box("[role=region] li", "Merci pour votre retour").then((found) => found ?? undefined),
    );
    expect(overlaps(thanks, widget)).toBe(false);
    expect(overlaps((await box(BUTTON))!, widget)).toBe(false);

    // Moved out from under the widget, the window gets its corner back.
    xdotool("windowmove", mainId, "100", "100");
    main = await mainAt(100, 100, 60);
    await waitFor("the button back in the corner", async () => {
      const found = await box(BUTTON);
      return found?.x === inCorner().x && found.y === inCorner().y ? true : undefined;
    });
  });
});
