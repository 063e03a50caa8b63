// Figures of the history page, taken only by bench/history.sh (ORVANE_BENCH_OUT): the time from
// the click on the activities tab to the frame that shows the account's records, with 20
// records on the service and with none, in Chromium on the built web edition.
import { appendFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestUser } from "../../../service/testing/launch";
import { authRecordOf, HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { launchChromium, openPage, type OpenPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const out = process.env.ORVANE_BENCH_OUT;
const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");
const ROUNDS = Number(process.env.ORVANE_HISTORY_BENCH_ROUNDS ?? 7);

let server: StaticServer;
let service: TestService;
let browser: Browser;
const pages: OpenPage[] = [];

async function pageOf(user: TestUser): Promise<OpenPage> {
  const p = await openPage(browser);
  pages.push(p);
  await p.page.addInitScript(
    ([name, apiBaseUrl, auth]) => {
      Object.assign(window, { [name]: { apiBaseUrl } });
      if (!localStorage.getItem("orvane-auth")) localStorage.setItem("orvane-auth", auth);
    },
    [HOST_ENV_GLOBAL, service.url, authRecordOf(user)] as const,
  );
  return p;
}

describe.skipIf(!out)("history page figures", () => {
  beforeAll(async () => {
    [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
  });

  afterAll(async () => {
    for (const p of pages) await p.close();
    await browser?.close();
    await Promise.all([server?.close(), service?.stop()]);
  });

  async function firstRender(count: number): Promise<number[]> {
    const user = (await service.control("POST", "/users", {})) as TestUser;
    for (let i = 0; i < count; i++) {
      await service.control("POST", "/history-records", {
        user_id: user.user_id,
        status: i % 4 ? "success" : "failed",
        final_text: i % 4 ? `Patient vu ce jour, dictée ${i}, examen sans particularité.` : "",
        age_s: 60 * i,
        audio_s: i % 4 ? 0 : 1,
      });
    }
    const { page } = await pageOf(user);
    const times: number[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      await page.goto(`${server.url}/history`);
      const tab = page.getByRole("tab", { name: "Activités" });
      await tab.waitFor();
      times.push(
        await tab.evaluate(
          (button, want) =>
            new Promise<number>((resolve) => {
              const start = performance.now();
              (button as HTMLButtonElement).click();
              const look = () => {
                const rows = document.querySelectorAll("li[data-status]").length;
                const empty = document.body.innerText.includes("Aucune activité");
                if ((want === 0 && empty) || (want > 0 && rows >= want)) resolve(performance.now() - start);
                else requestAnimationFrame(look);
              };
              requestAnimationFrame(look);
            }),
          count,
        ),
      );
    }
    return times.sort((a, b) => a - b);
  }

  it("first render of 20 records against an empty history", async () => {
    const empty = await firstRender(0);
    const full = await firstRender(20);
    const median = (t: number[]) => t[Math.floor(t.length / 2)]!;
    expect(median(full)).toBeGreaterThan(0);
    const ms = (v: number) => v.toFixed(1).padStart(7);
    report(`history page, empty        median ${ms(median(empty))} ms  max ${ms(empty.at(-1)!)} ms  (${ROUNDS} loads)`);
    report(`history page, 20 records   median ${ms(median(full))} ms  max ${ms(full.at(-1)!)} ms  (${ROUNDS} loads)  ratio ${(median(full) / median(empty)).toFixed(2)}`);
  });
});

function report(line: string) {
  appendFileSync(out!, line + "\n");
}
