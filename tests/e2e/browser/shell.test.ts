import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { artifact, launchChromium, openPage, PHONE, type OpenPage } from "./support/browser";
import { HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");

let server: StaticServer;
let service: TestService;
let browser: Browser;

beforeAll(async () => {
  [server, service, browser] = await Promise.all([
    serveBundle(WEB_DIST),
    startTestService(),
    launchChromium(),
  ]);
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
  await server?.close();
});

/** A page of the web edition talking to the local service. */
const open = (options = {}) =>
  openPage(browser, options, (context) =>
    context.addInitScript(
      ([name, apiBaseUrl]) => Object.assign(window, { [name]: { apiBaseUrl } }),
      [HOST_ENV_GLOBAL, service.url] as const,
    ),
  );

const THEME_KEY = "orvane-theme";

/** Opens a page whose web storage holds `theme` (a record, or raw text) before any script runs. */
async function openWithTheme(theme: unknown, options = {}): Promise<OpenPage> {
  const opened = await open(options);
  await opened.page.addInitScript(
    ([key, value]) => window.localStorage.setItem(key, value),
    [THEME_KEY, typeof theme === "string" ? theme : JSON.stringify(theme)] as const,
  );
  return opened;
}

const heading = (p: OpenPage) => p.page.locator("h1").first().textContent();
const pathname = (p: OpenPage) => p.page.evaluate(() => window.location.pathname);

describe("routes", () => {
  let p: OpenPage;
  beforeAll(async () => {
    p = await open();
  });
  afterAll(async () => {
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it.each([
    ["/", "Accueil"],
    ["/documents", "Documents"],
    ["/documents/42", "Document"],
    ["/dictionary", "Dictionnaire"],
    ["/shortcuts", "Raccourcis texte"],
    ["/templates", "Modèles"],
    ["/history", "Historique"],
    ["/history/7", "Historique"],
    ["/settings", "Paramètres"],
    ["/remote", "Télécommande"],
  ])("%s is titled %s", async (path, title) => {
    await p.page.goto(server.url + path);
    await expect.poll(() => heading(p)).toBe(title);
    expect(await pathname(p)).toBe(path);
    expect(await p.page.title()).toBe("Vantrel - Orvane");
  });

  it("opens an anonymous session with the service for nobody signed in", async () => {
    await p.page.goto(`${server.url}/`);
    // The session starts after the first paint: on a busy machine that is more than a second.
    const wait = { timeout: 15_000 };
    await expect.poll(() => p.page.evaluate(() => window.localStorage.getItem("anon_id")), wait).toBeTruthy();
    const stored = await p.page.evaluate(() => window.localStorage.getItem("anon_id"));
    expect((await service.anonymousSessions()).map((s) => s.id)).toContain(stored);
    // The id can be stored before the frame's account buttons are there.
    await expect.poll(() => p.page.getByRole("button", { name: "Connexion" }).count(), wait).toBe(1);
  });

  it.each(["/inconnu", "/documents/42/x"])(
    "replaces %s by / without a history entry",
    async (path) => {
      await p.page.goto(`${server.url}/documents`);
      await expect.poll(() => heading(p)).toBe("Documents");
      await p.page.goto(server.url + path);
      await expect.poll(() => pathname(p)).toBe("/");
      expect(await heading(p)).toBe("Accueil");
      await p.page.goBack();
      await expect.poll(() => pathname(p)).toBe("/documents");
    },
  );

  it.each([
    [767, 64],
    [768, 240],
  ])("at %i px the sidebar is %i px wide", async (width, sidebar) => {
    await p.page.setViewportSize({ width, height: 700 });
    await p.page.goto(`${server.url}/`);
    const aside = p.page.locator("aside");
    await expect.poll(async () => (await aside.boundingBox())?.width).toBe(sidebar);
    const label = p.page.getByRole("button", { name: "Accueil" });
    expect(await label.textContent()).toBe(sidebar === 64 ? "" : "Accueil");
  });

  it("fits the whole navigation at the main window's minimum size, 800×494", async () => {
    await p.page.setViewportSize({ width: 800, height: 494 });
    await p.page.goto(`${server.url}/`);
    await expect.poll(() => heading(p)).toBe("Accueil");
    await p.page.evaluate(() => document.fonts.ready);
    const fit = await p.page.evaluate(() => {
      const nav = document.querySelector("aside nav")!;
      const last = [...nav.querySelectorAll("button")].at(-1)!;
      const navBox = nav.getBoundingClientRect();
      const box = last.getBoundingClientRect();
      return {
        scroll: nav.scrollHeight - nav.clientHeight,
        last: last.textContent,
        whole: box.top >= navBox.top && box.bottom <= navBox.bottom,
      };
    });
    expect(fit).toEqual({ scroll: 0, last: "Paramètres", whole: true });
    await p.page.screenshot({ path: artifact("main-minimum-size.png") });
  });

  it("loads the overlay's card after its first paint, on a transparent page", async () => {
    await p.page.setViewportSize({ width: 260, height: 64 });
    await p.page.goto(`${server.url}/?view=overlay`);
    await p.page.waitForSelector("[data-testid=overlay-card]");
    expect(await p.page.locator("[data-testid=wave-bar]").count()).toBe(16);
    expect(await p.page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(
      "rgba(0, 0, 0, 0)",
    );
  });

  it("keeps the icons after a reload at a deep route", async () => {
    await p.page.setViewportSize({ width: 1280, height: 800 });
    await p.page.goto(`${server.url}/documents/42`);
    await p.page.reload();
    await expect.poll(() => heading(p)).toBe("Document");
    const icons = await p.page.evaluate(async () => {
      await document.fonts.ready;
      const icon = document.querySelector("aside nav i")!;
      const before = getComputedStyle(icon, "::before");
      return {
        content: before.content,
        family: before.fontFamily,
        loaded: [...document.fonts].some(
          (f) => f.family.replace(/"/g, "") === "Orvane Icons" && f.status === "loaded",
        ),
        kit: [...document.styleSheets].some((s) => s.href?.endsWith("/fontawesome/kit.css") && s.cssRules.length > 100),
      };
    });
    expect(icons).toEqual({
      content: expect.not.stringMatching(/^(none|normal)$/),
      family: expect.stringContaining("Orvane Icons"),
      loaded: true,
      kit: true,
    });
  });
});

describe("phone", () => {
  it.each([
    ["/documents", true],
    ["/documents/42", false],
  ])("at %s shows the tab bar: %s", async (path, shown) => {
    const p = await open(PHONE);
    await p.page.goto(server.url + path);
    await expect.poll(() => pathname(p)).toBe(path);
    await p.page.waitForSelector("main");
    expect(await p.page.locator("aside").count()).toBe(0);
    const tabs = p.page.getByRole("tablist", { name: "Navigation mobile" });
    expect(await tabs.count()).toBe(shown ? 1 : 0);
    if (shown) {
      expect(await tabs.getByRole("tab").allTextContents()).toEqual([
        "Accueil",
        "Documents",
        "Télécommande",
        "Paramètres",
      ]);
      expect(await tabs.getByRole("tab", { name: "Documents" }).getAttribute("aria-selected")).toBe("true");
    }
    if (shown) await p.page.screenshot({ path: artifact("phone-documents.png") });
    expect(p.errors).toEqual([]);
    await p.close();
  });
});

describe("theme before the first paint", () => {
  /** The page as the theme script and the stylesheet leave it, with the bundle held back. */
  async function withoutBundle(theme: unknown, colorScheme: "light" | "dark" = "light") {
    const p = await openWithTheme(theme, { colorScheme });
    await p.page.route(/\/assets\/index-[^/]+\.js$/, (route) => route.abort());
    await p.page.goto(`${server.url}/`, { waitUntil: "load" });
    const seen = await p.page.evaluate(() => ({
      classes: document.documentElement.className,
      background: getComputedStyle(document.body).backgroundColor,
      rendered: document.getElementById("root")!.childElementCount,
    }));
    const errors = p.errors.filter((e) => !e.includes("net::ERR_FAILED"));
    await p.close();
    return { ...seen, errors };
  }

  it("applies a stored dark theme from the page's own script", async () => {
    const seen = await withoutBundle({ state: { theme: "dark" }, version: 0 });
    expect(seen).toEqual({ classes: "dark", background: "rgb(5, 22, 41)", rendered: 0, errors: [] });
  });

  it.each([
    ["no theme", { state: {}, version: 0 }, "light"],
    ["no state", { version: 0 }, "dark"],
    ["a null theme", { state: { theme: null }, version: 0 }, "dark"],
    ["an unknown theme", { state: { theme: "violet" }, version: 0 }, "light"],
    ["a null record", "null", "dark"],
  ])("reads a record with %s as the system's theme", async (_name, record, scheme) => {
    const seen = await withoutBundle(record, scheme as "light" | "dark");
    expect(seen).toMatchObject({ classes: scheme, errors: [] });
  });

  it("leaves a record that is not JSON alone, without an error", async () => {
    const seen = await withoutBundle("{pas du json");
    expect(seen).toMatchObject({ classes: "", background: "rgb(250, 248, 244)", errors: [] });
  });
});

describe("screenshots", () => {
  it.each(["light", "dark"])("of the main page in the %s theme", async (theme) => {
    const p = await openWithTheme({ state: { theme }, version: 0 });
    await p.page.goto(`${server.url}/`);
    await expect.poll(() => heading(p)).toBe("Accueil");
    await p.page.evaluate(() => document.fonts.ready);
    expect(await p.page.evaluate(() => document.documentElement.className)).toBe(theme);
    await p.page.screenshot({ path: artifact(`main-${theme}.png`) });
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
