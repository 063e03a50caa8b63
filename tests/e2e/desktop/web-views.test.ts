import { beforeAll, describe, expect, it } from "vitest";

import { waitFor } from "../../../scripts/harness/app";
import type { Session } from "../../../scripts/harness/webdriver";
import { useProgram } from "./support";

interface ViewState {
  url: string;
  heading: string | null;
  navButtons: number;
  rootClasses: string;
  htmlBackground: string;
  bodyBackground: string;
  rendered: string;
  overlayCards: number;
  kitRules: number;
  iconFontLoaded: boolean;
  scripts: string[];
}

const STATE_OF = (doc: string) => `({
  url: ${doc}.location.href,
  heading: ${doc}.querySelector("h1")?.textContent ?? null,
  navButtons: ${doc}.querySelectorAll("aside nav button").length,
  rootClasses: ${doc}.documentElement.className,
  htmlBackground: ${doc}.documentElement.style.backgroundColor,
  bodyBackground: ${doc}.body.style.backgroundColor,
  rendered: ${doc}.getElementById("root")?.textContent ?? "",
  overlayCards: ${doc}.querySelectorAll("[data-testid=overlay-card]").length,
  kitRules: [...${doc}.styleSheets].find((s) => (s.href || "").endsWith("/fontawesome/kit.css"))?.cssRules.length ?? 0,
  iconFontLoaded: [...${doc}.fonts].some((f) => f.family.replace(/"/g, "") === "Orvane Icons" && f.status === "loaded"),
  // The script files the page has asked for, without their content hash ("index", "overlay-view"):
  // its module script and what it preloads before each import on demand.
  scripts: [...${doc}.querySelectorAll("script[src], link[rel=modulepreload], link[rel=preload][as=script]")]
    .map((e) => e.getAttribute("src") ?? e.getAttribute("href"))
    .map((name) => name.replace(/^.*\\//, "").replace(/-[\\w-]{8}\\.js$/, "")).sort(),
})`;

const viewState = (session: Session) =>
  session.executeAsync<ViewState>(
    `const done = arguments[arguments.length - 1];
     document.fonts.ready.then(() => done(${STATE_OF("document")}));`,
    [],
  );

/**
 * `ready` is a text the page shows when loaded, or (starting with "[") a selector it holds.
 * Loads `path` in a frame of the main page with a listener of policy violations in place before
 * the frame's page runs: the frame's first window (about:blank, same origin) is the one its page
 * keeps, so the listener sees everything the page's load is refused.
 */
const loadWatched = (session: Session, path: string, ready: string, icons: boolean) =>
  session.executeAsync<{ violations: string[]; sameWindow: boolean; state: ViewState }>(
    `const [path, ready, icons, done] = arguments;
     const frame = document.createElement("iframe");
     frame.style.cssText = "position: fixed; left: -3000px; width: 1100px; height: 700px";
     document.body.append(frame);
     const first = frame.contentWindow;
     const violations = [];
     first.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective + " " + e.blockedURI));
     frame.src = path;
     const deadline = Date.now() + 30000;
     const poll = () => {
       const doc = frame.contentDocument;
       const iconsIn = () => [...doc.fonts].some((f) => f.family.replace(/"/g, "") === "Orvane Icons" && f.status === "loaded");
       const shown = (root) => ready.startsWith("[") ? root.querySelector(ready) : root.textContent.includes(ready);
       const root = doc?.getElementById("root");
       if (doc && doc.readyState === "complete" && root && shown(root) && (!icons || iconsIn())) {
         doc.fonts.ready.then(() => setTimeout(() => {
           const result = { violations, sameWindow: frame.contentWindow === first, state: ${STATE_OF("doc")} };
           frame.remove();
           done(result);
         }, 300));
       } else if (Date.now() > deadline) {
         done({ violations: ["timeout"], sameWindow: false, state: null });
       } else {
         setTimeout(poll, 50);
       }
     };
     poll();`,
    [path, ready, icons],
  );

describe("the web UI in the desktop windows", () => {
  const program = useProgram();
  let page: Session;

  beforeAll(async () => {
    page = program.page;
    await program.driver.process.waitForOutput("Vantrel Orvane démarré avec succès");
  });

  it("renders the main router from the stored assets", async () => {
    // The icon font loads once the first icon is laid out: wait for it too.
    const state = await waitFor("the home page with its icons", async () => {
      const s = await viewState(page);
      return s.heading === "Accueil" && s.iconFontLoaded ? s : undefined;
    });
    expect(state).toMatchObject({
      // The page address "index.html" is no route of the router: it shows the home page at "/".
      url: "orvane://localhost/",
      navButtons: 6,
      rootClasses: expect.stringMatching(/^(light|dark)$/),
      htmlBackground: "",
      iconFontLoaded: true,
    });
    expect(state.kitRules).toBeGreaterThan(100);
  });

  it.each([
    ["/index.html", "Accueil", true],
    ["/documents/42", "Document", true],
    // The overlay's card arrives after its first paint and draws the mode's icon.
    ["/index.html?view=overlay", "[data-testid=overlay-card]", true],
  ])("loads %s without a policy violation", async (path, ready, icons) => {
    const loaded = await loadWatched(page, path, ready, icons);
    expect(loaded.sameWindow).toBe(true);
    expect(loaded.violations).toEqual([]);
    expect(loaded.state.iconFontLoaded).toBe(icons);
  });

  it("would see a violation: an inline script added by hand is refused", async () => {
    const refused = await page.executeAsync<string[]>(
      `const done = arguments[arguments.length - 1];
       const seen = [];
       document.addEventListener("securitypolicyviolation", (e) => seen.push(e.effectiveDirective));
       const s = document.createElement("script");
       s.textContent = "window.__refused = true";
       document.head.append(s);
       setTimeout(() => done(seen), 200);`,
      [],
    );
    expect(refused).toEqual([expect.stringMatching(/^script-src/)]);
  });

  it.each([
    ["overlay", "", 1],
    ["ambient-widget", "consultation", 0],
  ])("loads the same bundle in %s with its view", async (view, label, overlayCards) => {
    let found: ViewState | undefined;
    for (const handle of await page.windowHandles()) {
      await page.switchToWindow(handle);
      const state = await viewState(page);
      if (state.url.endsWith(`/index.html?view=${view}`)) found = state;
    }
    // No router in a floating window; the theme class comes from the page's own script alone.
    // Its code is the entry and its own view: none of the main window's. A view whose imports
    // are all loaded already (the widget's) is imported without a preload link, so only what it
    // renders shows that it ran.
    if (view === "overlay") expect(found?.scripts).toContain("overlay-view");
    expect(found?.scripts).not.toContain("main-view");
    expect(found).toMatchObject({
      heading: null,
      navButtons: 0,
      rendered: expect.stringContaining(label),
      overlayCards,
      rootClasses: expect.stringMatching(/^(light|dark)$/),
      htmlBackground: "transparent",
      bodyBackground: "transparent",
    });
  });
});
