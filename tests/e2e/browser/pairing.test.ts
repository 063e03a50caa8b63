import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestUser } from "../../../service/testing/launch";
import { HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { launchChromium, openPage, PHONE, storeSignIn, type OpenPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");

let server: StaticServer;
let service: TestService;
let browser: Browser;
let computer: OpenPage;
let phone: OpenPage;
let user: TestUser;

async function signedIn(p: OpenPage, path: string): Promise<Page> {
  const { page } = p;
  await page.addInitScript(
    ([name, apiBaseUrl]) => Object.assign(window, { [name]: { apiBaseUrl } }),
    [HOST_ENV_GLOBAL, service.url] as const,
  );
  await page.goto(`${server.url}/`);
  await storeSignIn(page, user);
  await page.goto(`${server.url}${path}`);
  return page;
}

async function machines(): Promise<{ id: string; name: string; online: boolean }[]> {
  const response = await fetch(`${service.url}/api/v1/voice-recognition/machines`, {
    headers: { Authorization: `Bearer ${user.access_token}` },
  });
  return ((await response.json()) as { machines: { id: string; name: string; online: boolean }[] }).machines;
}

beforeAll(async () => {
  [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
  user = (await service.control("POST", "/users", { first_name: "Ada" })) as TestUser;
  [computer, phone] = await Promise.all([openPage(browser), openPage(browser, PHONE)]);
});

afterAll(async () => {
  await Promise.all([computer?.close(), phone?.close()]);
  await browser?.close();
  await Promise.all([server?.close(), service?.stop()]);
});

describe("pairing the web edition on a phone with a computer of the same account", () => {
  it("pairs on the number the computer shows, and a refusal there ends the phone's challenge", async () => {
    const desk = await signedIn(computer, "/");
    // Named once the page knows the user's first name; a desktop browser on Linux is "Ordinateur".
    await expect
      .poll(async () => (await machines()).map((m) => `${m.id} ${m.name} ${m.online}`), { timeout: 20_000 })
      .toEqual(["ws-web-desktop Ordinateur de Ada true"]);
    const listed = { name: "Ordinateur de Ada" };

    const mobile = await signedIn(phone, "/remote");
    const card = mobile.getByRole("listitem").filter({ hasText: listed.name });
    await card.getByText("En ligne").waitFor();
    await card.getByRole("button", { name: "Appareiller" }).click();
    await mobile.getByText(`Regardez l’écran de ${listed.name}, puis tapez le nombre correspondant.`).waitFor();

    const dialog = desk.getByRole("dialog");
    await dialog.getByText("Tapez ce nombre sur le téléphone").waitFor();
    await dialog.getByText(`Un téléphone demande à s’appareiller à ${listed.name}.`).waitFor();
    const shown = (await dialog.getByTestId("pairing-number").textContent())!.trim();
    expect(shown).toMatch(/^[1-9][0-9]$/);

    await mobile.getByRole("button", { name: shown, exact: true }).click();
    await mobile.getByText(`Appareillé avec ${listed.name}`).waitFor();
    // The challenge is spent: the computer's dialog goes at its next look.
    await dialog.waitFor({ state: "detached" });
    await mobile.getByRole("button", { name: "Continuer" }).click();
    await expect.poll(() => mobile.getByRole("heading", { level: 1 }).textContent()).toBe(listed.name);
    expect(await mobile.evaluate(() => JSON.parse(localStorage.getItem("orvane.remote-pairing.v1")!))).toMatchObject({
      machineId: "ws-web-desktop",
      machineName: listed.name,
    });

    await mobile.getByRole("button", { name: "Désappareiller" }).click();
    await card.getByRole("button", { name: "Appareiller" }).click();
    const asking = mobile.getByText(/^Regardez l’écran de/);
    await asking.waitFor();
    await dialog.getByRole("button", { name: "Refuser" }).click();
    await dialog.waitFor({ state: "detached" });
    await asking.waitFor({ state: "detached", timeout: 2_000 });
    await mobile.getByText("Machines du compte").waitFor();

    expect([...computer.errors, ...phone.errors]).toEqual([]);
  });
});
