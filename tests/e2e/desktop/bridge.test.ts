import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { Driver, invoke, type Session } from "../../../scripts/harness/webdriver";

describe("the main page's bridge, driven through WebKitWebDriver", () => {
  let driver: Driver;
  let page: Session;

  beforeAll(async () => {
    driver = await Driver.start();
    page = driver.session;
    await driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  afterAll(async () => {
    await driver?.stop();
  });

  it("loads the main page from the program's own scheme", async () => {
    expect(await page.url()).toBe("orvane://localhost/index.html");
  });

  it.each([
    ["get_app_info", {}, "Vantrel Orvane v0.3.0"],
    ["get_platform", {}, "linux"],
  ])("answers %s", async (name, args, expected) => {
    expect(await invoke(page, name, args)).toEqual({ ok: true, value: expected });
  });
});
