import { createServer, type Server } from "node:http";
import { join } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { launchChromium } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");

let server: StaticServer;
let service: TestService;
let browser: Browser;
let context: BrowserContext;

interface TestUser {
  user_id: string;
  email: string;
  access_token: string;
  refresh_token: string;
}

beforeAll(async () => {
  // A refresh token used twice is refused at once, as after the service's grace in production.
  [server, service, browser] = await Promise.all([
    serveBundle(WEB_DIST),
    startTestService({ env: { ORVANE_SERVICE_REFRESH_REUSE_GRACE_S: "0" } }),
    launchChromium(),
  ]);
});

afterEach(async () => {
  await context?.close();
  await service.control("POST", "/reset");
});

afterAll(async () => {
  await browser?.close();
  await Promise.all([server?.close(), service?.stop()]);
});

/** Pages of one browser profile (one web storage), pointed at the test service. */
async function newProfile(): Promise<BrowserContext> {
  context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(
    ([name, apiBaseUrl, hubBaseUrl]) => Object.assign(window, { [name]: { apiBaseUrl, hubBaseUrl } }),
    [HOST_ENV_GLOBAL, service.url, `${service.url}/hub`] as const,
  );
  return context;
}

async function openAt(path: string): Promise<Page> {
  const page = await context.newPage();
  await page.goto(server.url + path);
  return page;
}

/** The record as the page stored it. */
async function storedRecord(page: Page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem("orvane-auth") ?? "null")?.state ?? null);
}

const signedInAs = (page: Page, email: string) => page.getByText(email).first().waitFor({ timeout: 15_000 });
const signedOut = (page: Page) => page.getByRole("button", { name: "Connexion" }).first().waitFor({ timeout: 15_000 });

describe("one account record for every page", () => {
  it("a login through the portal in a browser signs the page in", async () => {
    await newProfile();
    await service.control("POST", "/portal-account", { email: "ines@example.test" });
    const page = await openAt("/login");
    await page.getByRole("button", { name: "Se connecter via Vantrel Hub" }).click();
    await signedInAs(page, "ines@example.test");
    expect(new URL(page.url()).pathname).toBe("/");
    expect(await storedRecord(page)).toMatchObject({ isAuthenticated: true, user: { email: "ines@example.test" } });
  });

  it("two pages renewing one stale pair stay signed in, with the pair renewed first", async () => {
    await newProfile();
    const user = (await service.control("POST", "/users", { access_ttl_s: 1 })) as TestUser;
    // Both pages load the same expired pair and renew it at once; the service answers in order.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await context.addInitScript((record) => {
      if (!localStorage.getItem("orvane-auth")) localStorage.setItem("orvane-auth", record);
    }, JSON.stringify({
      state: {
        accessToken: user.access_token,
        refreshToken: user.refresh_token,
        user: { id: user.user_id, email: user.email },
        isAuthenticated: true,
      },
      version: 0,
    }));
    await service.control("POST", "/delays", { operation: "auth.refresh", delay_ms: 3000, times: 2 });
    const first = await openAt("/");
    const second = await openAt("/");
    await Promise.all([signedInAs(first, user.email), signedInAs(second, user.email)]);
    const refreshes = async () =>
      (
        (await service.control("GET", "/requests?operation=auth.refresh")) as {
          requests: { status: number }[];
        }
      ).requests.map((r) => r.status);
    // The first renewal succeeds; the second use of the old pair is refused, and that page
    // takes the pair the first stored rather than signing everyone out.
    await expect.poll(refreshes, { timeout: 15_000 }).toEqual([200, 401]);
    await Promise.all([signedInAs(first, user.email), signedInAs(second, user.email)]);
    const records = [await storedRecord(first), await storedRecord(second)];
    expect(records.map((r) => r.isAuthenticated)).toEqual([true, true]);
    expect(records[0].refreshToken).toBe(records[1].refreshToken);
    expect(records[0].refreshToken).not.toBe(user.refresh_token);
  });

  it("a sign-out in one page signs the other out", async () => {
    await newProfile();
    await service.control("POST", "/portal-account", { email: "paul@example.test" });
    const first = await openAt("/login");
    await first.getByRole("button", { name: "Se connecter via Vantrel Hub" }).click();
    await signedInAs(first, "paul@example.test");
    const second = await openAt("/");
    await signedInAs(second, "paul@example.test");
    await first.getByRole("button", { name: "Compte" }).click();
    await first.getByRole("menuitem", { name: "Déconnexion" }).click();
    await signedOut(second);
    expect(await storedRecord(second)).toMatchObject({ isAuthenticated: false, accessToken: null });
  });
});

describe("the desktop login's callback page", () => {
  let listener: Server;
  const seen: string[] = [];

  beforeAll(async () => {
    // Stands in for the desktop's loopback listener on its first port.
    listener = createServer((req, res) => {
      seen.push(req.url ?? "");
      res.writeHead(404).end();
    });
    await new Promise<void>((ready) => listener.listen(5170, "127.0.0.1", ready));
  });
  afterAll(() => new Promise<void>((done) => listener.close(() => done())));

  it("hands the pair to the listener of its port", async () => {
    await newProfile();
    const page = await openAt("/desktop-auth/5170/a/b");
    await page.getByText("Connexion réussie").waitFor();
    await expect.poll(() => seen.includes("/hub-auth/a/b")).toBe(true);
    expect(new Set(seen)).toEqual(new Set(["/hub-auth/a/b"]));
  });

  it("a port outside the listener's range shows the invalid-callback text and calls nothing", async () => {
    seen.length = 0;
    await newProfile();
    const requests: string[] = [];
    context.on("request", (request) => requests.push(request.url()));
    const page = await openAt("/desktop-auth/5169/a/b");
    await page.getByText("Callback desktop invalide. Réessayez depuis l'application Vantrel Orvane.").waitFor();
    expect(requests.filter((url) => url.includes("5169") && !url.startsWith(server.url))).toEqual([]);
    expect(seen).toEqual([]);
  });
});
