// Figures of the templates page, taken only by bench/library.sh (ORVANE_BENCH_OUT): the time from
// the start of the page's navigation to the list drawn, with 200 anonymous templates in the local
// library and with none, in Chromium on the built web edition.
import { appendFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { launchChromium, openPage, type OpenPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const out = process.env.ORVANE_BENCH_OUT;
const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");
const ROUNDS = Number(process.env.ORVANE_LIBRARY_BENCH_ROUNDS ?? 7);

let server: StaticServer;
let service: TestService;
let browser: Browser;
let p: OpenPage;

// Notes the first frame at which the page shows its list (or its empty state).
function watchForList() {
  const look = () => {
    const items = document.querySelectorAll('ul[aria-label="Modèles de compte rendu"] > li').length;
    const empty = document.body?.innerText.includes("Aucun modèle pour l'instant.");
    const want = Number(sessionStorage.getItem("bench-want") ?? "0");
    if ((want === 0 && empty) || (want > 0 && items >= want)) {
      Object.assign(window, { __listShown: performance.now() });
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

function template(i: number) {
  const at = "2026-01-01T00:00:00.000Z";
  return {
    id: `local-bench-${i}`,
    name: `Modèle ${String(i).padStart(3, "0")}`,
    description: i % 3 ? null : "Contexte du modèle",
    content: "<p>Motif : {motif}</p><p>Examen clinique :</p><p>[à compléter]</p><p>Conclusion :</p>",
    documentType: "letter",
    isDefault: false,
    aiInstructions: null,
    createdAt: at,
    updatedAt: at,
  };
}

describe.skipIf(!out)("templates page figures", () => {
  beforeAll(async () => {
    [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
    p = await openPage(browser);
    await p.page.addInitScript(
      ([name, apiBaseUrl]) => Object.assign(window, { [name]: { apiBaseUrl } }),
      [HOST_ENV_GLOBAL, service.url] as const,
    );
    await p.page.addInitScript(watchForList);
  });

  afterAll(async () => {
    await p?.close();
    await browser?.close();
    await Promise.all([server?.close(), service?.stop()]);
  });

  async function firstRender(count: number): Promise<number[]> {
    const { page } = p;
    await page.goto(`${server.url}/templates`);
    await page.waitForFunction(() => localStorage.getItem("anon_id") !== null);
    await page.evaluate((snapshot) => {
      const anonId = localStorage.getItem("anon_id");
      localStorage.setItem(`orvane.local-library.v1:anon:${anonId}`, JSON.stringify(snapshot));
      sessionStorage.setItem("bench-want", String(snapshot.stash.templates.length));
    }, {
      version: 1,
      stash: { templates: Array.from({ length: count }, (_, i) => template(i)), shortcuts: [] },
      cache: { userId: null, templates: [], shortcuts: [] },
      knownUserIds: [],
      declinedForUserIds: [],
    });
    const times: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await page.reload();
      await page.waitForFunction(() => "__listShown" in window, undefined, { timeout: 30_000 });
      times.push(await page.evaluate(() => (window as unknown as { __listShown: number }).__listShown));
    }
    return times.sort((a, b) => a - b);
  }

  it("first render of 200 templates against an empty list", async () => {
    const empty = await firstRender(0);
    const full = await firstRender(200);
    const median = (t: number[]) => t[Math.floor(t.length / 2)]!;
    expect(median(full)).toBeGreaterThan(0);
    const ms = (v: number) => v.toFixed(1).padStart(7);
    report(`templates page, empty           median ${ms(median(empty))} ms  max ${ms(empty.at(-1)!)} ms  (${ROUNDS} loads)`);
    report(`templates page, 200 templates   median ${ms(median(full))} ms  max ${ms(full.at(-1)!)} ms  (${ROUNDS} loads)  ratio ${(median(full) / median(empty)).toFixed(2)}`);
  });
});

function report(line: string) {
  appendFileSync(out!, line + "\n");
}
