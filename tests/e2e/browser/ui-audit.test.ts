import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import type { Browser, BrowserContextOptions, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestUser } from "../../../service/testing/launch";
import { authRecordOf, HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { auditPage, installShellStandIn, type Finding } from "./support/audit";
import { ARTIFACTS, launchChromium, PHONE } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

// Every screen of the day-one path, in both themes and at each size the windows allow, checked
// by axe (serious and critical) and by the page rules of support/audit.ts. A screenshot of each
// state goes to tests/e2e/artifacts/ui-audit/ (docs/ui.md).

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");
const SHOTS = join(ARTIFACTS, "ui-audit");

type Surface = "web" | "phone" | "desktop";
type Account = "anonymous" | "signed-in";
type Theme = "light" | "dark";

interface Size {
  name: string;
  surface: Surface;
  options: BrowserContextOptions;
}

const COMPUTER = (width: number, height: number, surface: Surface): Size => ({
  name: `${width}x${height}`,
  surface,
  options: { viewport: { width, height } },
});

const SIZES: Size[] = [
  COMPUTER(800, 494, "web"),
  COMPUTER(1280, 800, "web"),
  { name: "390x844", surface: "phone", options: PHONE },
  COMPUTER(800, 494, "desktop"),
  COMPUTER(1280, 800, "desktop"),
];

/** A state of the page, reached from the one before it in its walk. */
interface State {
  name: string;
  /** Brings the page from the previous state (or the walk's start) to this one, shown. */
  reach: (page: Page) => Promise<unknown>;
  /** The state scrolls by itself (typing keeps the caret in view): not a pane opened scrolled. */
  scrolls?: boolean;
}

interface Walk {
  name: string;
  surfaces: readonly Surface[];
  accounts: readonly Account[];
  /** Only at these sizes; every size of its surfaces otherwise. */
  sizes?: readonly string[];
  states: (surface: Surface, account: Account) => State[];
}

const ALL: readonly Surface[] = ["web", "phone", "desktop"];
const COMPUTERS: readonly Surface[] = ["web", "desktop"];
const BOTH: readonly Account[] = ["anonymous", "signed-in"];
const ANONYMOUS: readonly Account[] = ["anonymous"];

const h1 = (page: Page, text: string) => page.locator("h1", { hasText: text }).first().waitFor();
const button = (page: Page, name: string | RegExp) => page.getByRole("button", { name, exact: typeof name === "string" });

/** Goes to `path` inside the running page, as a link would, or loads the page there. */
async function visit(page: Page, path: string): Promise<void> {
  if (page.url().startsWith("http")) {
    await page.evaluate((to) => {
      history.pushState(null, "", to);
      dispatchEvent(new PopStateEvent("popstate"));
    }, path);
  } else {
    await page.goto(path);
  }
}

/**
 * The routed page itself drawn, not only the frame around it: a page's code is fetched when its
 * route is first shown, and until then the page area is empty (the title is the frame's).
 */
const pageDrawn = (page: Page) =>
  page.waitForFunction(() => {
    const area = document.querySelector("main")?.firstElementChild;
    return area instanceof HTMLElement && area.innerText.trim().length > 0;
  });

/** A route, shown once its page title and its page are there. */
const route = (name: string, path: string, title: string): State => ({
  name,
  reach: async (page) => {
    await visit(page, path);
    await h1(page, title);
    await pageDrawn(page);
  },
});

/** Opens the settings (the dialog on computers, the page on phones) at `pane`. */
async function openPane(page: Page, surface: Surface, label: string): Promise<void> {
  if (surface === "phone") {
    // From an open pane, its back link leads to the list.
    const back = page.getByRole("button", { name: "Retour aux paramètres" });
    if (await back.isVisible()) await back.click();
    await page.getByRole("button", { name: label }).first().click();
    await page.locator("h1, h2", { hasText: label }).first().waitFor();
    return;
  }
  const dialog = page.getByRole("dialog");
  if (!(await dialog.isVisible())) {
    await page.locator("aside").getByRole("button", { name: "Paramètres" }).click();
    await dialog.getByRole("navigation").waitFor();
  }
  const nav = dialog.getByRole("navigation");
  const item = nav.getByRole("button", { name: label, exact: true });
  if (!(await item.isVisible())) {
    const collapsed = nav.locator("button[aria-expanded=false]");
    while ((await collapsed.count()) > 0) await collapsed.first().click();
  }
  if ((await item.getAttribute("aria-current")) !== "page") {
    // The pane before it is left scrolled to its end: the next one still opens at its top.
    await dialog
      .locator("section .overflow-y-auto")
      .evaluateAll((areas) => areas.forEach((a) => (a.scrollTop = a.scrollHeight)));
    await item.click();
  }
  // The navigation scrolled to reach the item (a short window): the pane is what is checked.
  await dialog.locator("aside").evaluate((nav) => (nav.scrollTop = 0));
  await dialog.locator("h2", { hasText: label }).waitFor();
}

const PANES: Record<Surface, string[]> = {
  web: ["Apparence", "Langue", "Sons d’interface", "Microphone", "SpeechMike", "Profil", "Feedback"],
  phone: ["Apparence", "Langue", "Sons d’interface", "Microphone", "Profil", "Feedback"],
  desktop: [
    "Raccourcis clavier",
    "Apparence",
    "Langue",
    "Sons d’interface",
    "Mises à jour",
    "Microphone",
    "SpeechMike",
    "Overlay dictée",
    "Widget ambiante",
    "Barre des tâches et démarrage",
    "Profil",
    "Feedback",
  ],
};

const slug = (text: string) =>
  text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-|-$/g, "");

/** The guide's steps from "Revoir le guide", each reached by its main button. */
function guideStates(surface: Surface): State[] {
  const desktop = surface === "desktop";
  const steps: [string, string][] = [
    ["welcome", "Montrez-moi"],
    ["modes", "Continuer"],
    ["mode-dictation", "Continuer"],
    ["mode-assistant", "Continuer"],
    ["mode-ambient", "Continuer"],
    ["anywhere", "Continuer"],
    ...(desktop ? ([["edit-anywhere", "Continuer"]] as [string, string][]) : []),
    ["voice", "Continuer"],
    ["hds", "Continuer"],
    ["setup", "Plus tard"],
    ...(desktop ? ([["keyboard", "Garder ces commandes"]] as [string, string][]) : []),
    ["ready", "Commencer à dicter"],
  ];
  const guide = (page: Page) => page.getByRole("dialog");
  // After the guide, the home page reminds of the two settings it offered.
  // (Left out of a computer window under 960×600, where it would cover the home page.)
  const reminder: State = {
    name: "home-reminder",
    reach: async (page) => {
      await guide(page).getByRole("button", { name: steps.at(-1)![1], exact: true }).click();
      const card = page.locator("aside[aria-label^='Il vous reste']");
      await card.waitFor({ state: "attached" });
      const size = page.viewportSize()!;
      if (size.width >= 768 && (size.width < 960 || size.height < 600)) {
        if (await card.isVisible()) throw new Error("the reminder covers the home page");
      } else {
        await card.waitFor();
      }
    },
  };
  const pages = steps.map(([step], i): State => ({
    name: `guide-${step}`,
    reach: async (page) => {
      if (i === 0 && surface === "phone") {
        // A phone has no "Revoir le guide": the guide opens at the first start of a page that
        // no test driver runs.
        await page.addInitScript(() => Object.defineProperty(Navigator.prototype, "webdriver", { get: () => false }));
        await page.goto("/");
      } else if (i === 0) {
        await visit(page, "/");
        await h1(page, "Accueil");
        await openPane(page, surface, "Apparence");
        await button(page, "Revoir le guide").click();
      } else {
        await guide(page).getByRole("button", { name: steps[i - 1]![1], exact: true }).click();
      }
      await guide(page).getByRole("progressbar").waitFor();
      await guide(page).getByRole("button", { name: steps[i]![1], exact: true }).waitFor();
    },
  }));
  return [...pages, reminder];
}

const WALKS: Walk[] = [
  {
    name: "routes",
    surfaces: ALL,
    accounts: BOTH,
    states: (surface) => [
      route("home", "/", "Accueil"),
      route("documents", "/documents", "Documents"),
      {
        name: "document-new",
        scrolls: true,
        reach: async (page) => {
          await visit(page, "/documents/new");
          await page.locator(".ProseMirror").waitFor();
          await page.locator(".ProseMirror").click();
          await page.keyboard.type("Patient vu ce jour pour une toux sèche depuis trois jours.");
        },
      },
      route("dictionary", "/dictionary", "Dictionnaire"),
      route("text-shortcuts", "/shortcuts", "Raccourcis texte"),
      route("templates", "/templates", "Modèles"),
      route("history", "/history", "Historique"),
      route("remote", "/remote", "Télécommande"),
      ...(surface === "phone" ? [route("settings-page", "/settings", "Paramètres")] : []),
    ],
  },
  {
    name: "settings",
    surfaces: ALL,
    accounts: BOTH,
    // Signed in, only the profile differs.
    states: (surface, account) =>
      PANES[surface].filter((label) => account === "anonymous" || label === "Profil").map((label) => ({
        name: `settings-${slug(label)}`,
        reach: async (page) => {
          if (!page.url().includes("/settings") && surface === "phone") await visit(page, "/settings");
          else if (page.url() === "about:blank") await visit(page, "/");
          await openPane(page, surface, label);
        },
      })),
  },
  {
    name: "guide",
    surfaces: ALL,
    accounts: ANONYMOUS,
    states: guideStates,
  },
  {
    name: "dialogs",
    surfaces: COMPUTERS,
    accounts: ANONYMOUS,
    states: () => [
      {
        name: "feedback-dialog",
        reach: async (page) => {
          await visit(page, "/");
          await h1(page, "Accueil");
          await button(page, "Donner mon avis").click();
          await page.getByRole("dialog").waitFor();
        },
      },
    ],
  },
  {
    name: "floating windows",
    surfaces: ["desktop"],
    accounts: ANONYMOUS,
    sizes: ["1280x800"],
    // Each at its window's own size; the widget idle, the overlay's card at rest.
    states: () => [
      {
        name: "overlay",
        reach: async (page) => {
          await page.setViewportSize({ width: 260, height: 64 });
          await page.goto("/?view=overlay");
          await page.locator("[data-testid=overlay-card]").waitFor();
        },
      },
      {
        name: "ambient-widget",
        reach: async (page) => {
          await page.setViewportSize({ width: 300, height: 248 });
          await page.goto("/?view=ambient-widget");
          await button(page, "Démarrer l’écoute ambiante").waitFor();
        },
      },
    ],
  },
];

let server: StaticServer;
let service: TestService;
let browser: Browser;

beforeAll(async () => {
  rmSync(SHOTS, { recursive: true, force: true });
  mkdirSync(SHOTS, { recursive: true });
  [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await Promise.all([server?.close(), service?.stop()]);
});

// Transitions and entry animations are cut short, so that every check sees the state's end.
const STILL = `*, *::before, *::after { animation-duration: 0s !important; animation-delay: 0s !important;
  transition-duration: 0s !important; transition-delay: 0s !important; caret-color: transparent !important; }`;

/** Runs every walk of one theme, size and account in one context; answers what it found. */
async function auditCombination(theme: Theme, size: Size, account: Account): Promise<string[]> {
  const context = await browser.newContext({ ...size.options, colorScheme: theme, baseURL: server.url });
  const user = account === "signed-in" ? ((await service.control("POST", "/users", { first_name: "Camille", last_name: "Durand" })) as TestUser) : null;
  await context.addInitScript(
    ([name, apiBaseUrl, auth]) => {
      Object.assign(window, { [name]: { apiBaseUrl } });
      if (auth && location.protocol.startsWith("http") && !localStorage.getItem("orvane-auth"))
        localStorage.setItem("orvane-auth", auth);
    },
    [HOST_ENV_GLOBAL, service.url, user ? authRecordOf(user) : null] as const,
  );
  if (size.surface === "desktop") await context.addInitScript(installShellStandIn);
  await context.addInitScript((css) => {
    document.addEventListener("DOMContentLoaded", () => {
      const style = document.createElement("style");
      style.textContent = css;
      document.head.append(style);
    });
  }, STILL);
  const page = await context.newPage();
  page.setDefaultTimeout(20_000);
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const report: string[] = [];
  try {
    for (const walk of WALKS) {
      if (!walk.surfaces.includes(size.surface) || !walk.accounts.includes(account)) continue;
      if (walk.sizes && !walk.sizes.includes(size.name)) continue;
      // Each walk starts from a fresh load of the page.
      await page.goto("about:blank");
      for (const state of walk.states(size.surface, account)) {
        const label = `${state.name} ${theme} ${size.surface === "desktop" ? "desktop-" : ""}${size.name} ${account}`;
        const tReach = Date.now();
        try {
          await state.reach(page);
          await page.evaluate(() => document.fonts.ready);
          await page.waitForTimeout(150);
        } catch (error) {
          report.push(`${label}: not reached: ${(error as Error).message.split("\n")[0]}`);
          await page.screenshot({ path: join(SHOTS, `${slug(label)}--unreached.png`) }).catch(() => undefined);
          break;
        }
        await page.screenshot({ path: join(SHOTS, `${[state.name, theme, size.surface === "desktop" ? `desktop-${size.name}` : size.name, account].join("--")}.png`) });
        const t0 = Date.now();
        if (process.env.AUDIT_TIMES) console.log(`${label}: reach ${t0 - tReach} ms`);
        const findings: Finding[] = (await auditPage(page)).filter(
          (f) => !(state.scrolls && f.rule === "opens-scrolled"),
        );
        if (process.env.AUDIT_TIMES) console.log(`${label}: audit ${Date.now() - t0} ms`);
        for (const f of findings) report.push(`${label}: ${f.rule}: ${f.detail}`);
      }
    }
  } finally {
    await context.close();
  }
  return [...report, ...errors.map((e) => `page error (${theme} ${size.name} ${account}): ${e}`)];
}

describe.concurrent("day-one audit", () => {
  for (const size of SIZES) {
    for (const theme of ["light", "dark"] as const) {
      for (const account of size.surface === "desktop" ? ANONYMOUS : BOTH) {
        it(`${size.surface} ${size.name} ${theme} ${account}`, async () => {
          expect(await auditCombination(theme, size, account)).toEqual([]);
        }, 600_000);
      }
    }
  }
});
