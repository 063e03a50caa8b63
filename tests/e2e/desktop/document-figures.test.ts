// Figures of the document page's saving, taken only by bench/documents.sh (ORVANE_BENCH_OUT):
// the real program under the driver, the local service in test mode. From the last keystroke
// of a short burst typed into an open document to its record stored: anonymous, in the local
// IndexedDB store; signed in, at the service. Both hold the 800 ms autosave delay. Then a key
// typed at the end of a 5,000-word document to the frame that shows it.
import { appendFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor } from "../../../scripts/harness/app";
import { Driver, type Session } from "../../../scripts/harness/webdriver";
import {
  mainPageReady,
  pageAnonymousId,
  ServiceView,
  signIn,
  STARTED_LINE,
} from "./dictation-support";
import { startTestService, type TestService } from "../support/service";
import { removeHome } from "./support";

const out = process.env.ORVANE_BENCH_OUT;
const report = (line: string) => appendFileSync(out!, line + "\n");
const ROUNDS = Number(process.env.ORVANE_DOCUMENT_BENCH_ROUNDS ?? 20);
const EDITOR = ".orvane-doc-content";
const PAINT_KEYS = Number(process.env.ORVANE_DOCUMENT_BENCH_KEYS ?? 100);

function percentiles(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!;
  const f = (v: number) => `${v.toFixed(1).padStart(7)} ms`;
  return `p50 ${f(at(0.5))}  p95 ${f(at(0.95))}  max ${f(sorted[sorted.length - 1]!)}`;
}

function element(page: Session, selector: string): Promise<string> {
  return waitFor(`${selector} on the page`, () =>
    page.findElement(selector).catch(() => undefined),
  );
}

async function storedAtService(
  view: ServiceView,
  token: string,
  id: string,
  tail: string,
): Promise<number> {
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    const doc = (await view.api(token, "GET", `/api/v1/documents/${id}`)) as {
      text_content?: string;
    };
    if (
      String(doc.text_content ?? "")
        .trimEnd()
        .endsWith(tail)
    )
      return Date.now();
    await new Promise((r) => setTimeout(r, 2));
  }
  throw new Error(`timed out waiting for ${tail} at the service`);
}

async function openNewDocument(page: Session): Promise<string> {
  await page.execute(
    `history.pushState(null, "", "/"); dispatchEvent(new PopStateEvent("popstate"));`,
  );
  await page.click(await element(page, "header button"));
  const id = await waitFor("the new document's page", async () => {
    const match = /\/documents\/([^/]+)$/.exec(await page.url());
    return match && match[1] !== "new" ? match[1] : undefined;
  });
  await page.click(await element(page, EDITOR));
  // The time of the latest key, on the epoch clock the test's process shares.
  await page.execute(
    `if (!window.__lastKey) document.addEventListener("keydown", () => { window.__lastKey = Date.now(); }, true);`,
  );
  return id;
}

/** Types ` r<n>` and gives the last key's time once `stored(n)` (the test's clock) holds. */
async function round(page: Session, n: number, stored: () => Promise<number>): Promise<number> {
  const editor = await page.findElement(EDITOR);
  await page.sendKeys(editor, ` r${n}`);
  const storedAt = await stored();
  const lastKey = await page.execute<number>("return window.__lastKey;");
  return storedAt - lastKey;
}

describe.skipIf(!out)("document saving figures", () => {
  let service: TestService;
  let view: ServiceView;
  let driver: Driver;
  let home: string;
  const page = (): Session => driver.session;

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), "orvane-doc-figures-"));
    service = await startTestService();
    view = new ServiceView(service);
    driver = await Driver.start([], {
      ORVANE_API_BASE_URL: service.url,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
    });
    await driver.process.waitForOutput(STARTED_LINE);
    await mainPageReady(page());
  });

  afterAll(async () => {
    await driver?.stop();
    await service?.stop();
    removeHome(home);
  });

  it("last keystroke to the record in the local store, anonymous", async () => {
    const anonymousId = await pageAnonymousId(page());
    const id = await openNewDocument(page());
    const delays: number[] = [];
    for (let n = 1; n <= ROUNDS; n++) {
      delays.push(
        await round(page(), n, () =>
          // Polled in the page every 2 ms on one open connection.
          page().executeAsync<number>(
            `const [name, id, tail, done] = arguments;
             const open = indexedDB.open(name);
             open.onsuccess = () => {
               const db = open.result;
               const poll = () => {
                 const get = db.transaction("documents").objectStore("documents").get(id);
                 get.onsuccess = () => {
                   const text = get.result ? String(get.result.textContent ?? "") : "";
                   if (text.trimEnd().endsWith(tail)) { db.close(); done(Date.now()); }
                   else setTimeout(poll, 2);
                 };
                 get.onerror = () => setTimeout(poll, 2);
               };
               poll();
             };`,
            [`vantrel-orvane-docs:anon:${anonymousId}`, id, `r${n}`],
          ),
        ),
      );
    }
    expect(delays.every((d) => d >= 800)).toBe(true);
    report(
      `last keystroke to stored, local (IndexedDB)   ${percentiles(delays)}  (${ROUNDS} saves)`,
    );
  });

  it("last keystroke to the record at the service, signed in", async () => {
    const user = (await service.control("POST", "/users", { first_name: "Anne" })) as TestUser;
    await signIn(page(), user);
    const id = await openNewDocument(page());
    const delays: number[] = [];
    for (let n = 1; n <= ROUNDS; n++) {
      delays.push(
        await round(page(), n, () =>
          // Polled from here every 2 ms: the service answers on the same machine.
          storedAtService(view, user.access_token, id, `r${n}`),
        ),
      );
    }
    expect(delays.every((d) => d >= 800)).toBe(true);
    report(
      `last keystroke to stored, service (PUT)       ${percentiles(delays)}  (${ROUNDS} saves)`,
    );
  });

  it("keystroke to paint at the end of a 5,000-word document", async () => {
    await openNewDocument(page());
    const words = await page().execute<number>(
      `const vocabulary = "patient toux sèche depuis trois jours sans fièvre auscultation normale".split(" ");
       const paragraphs = [];
       for (let p = 0; p < 50; p++) {
         const line = [];
         for (let w = 0; w < 100; w++) line.push(vocabulary[(p * 100 + w) % vocabulary.length]);
         paragraphs.push("<p>" + line.join(" ") + ".</p>");
       }
       const editor = document.querySelector(arguments[0]).editor;
       editor.commands.setContent(paragraphs.join(""));
       editor.commands.focus("end");
       // From the key's handler to the task after the next frame: the frame holding the change
       // has been drawn by then.
       window.__paints = [];
       document.addEventListener("keydown", () => {
         const started = performance.now();
         requestAnimationFrame(() => {
           const after = new MessageChannel();
           after.port1.onmessage = () => window.__paints.push(performance.now() - started);
           after.port2.postMessage(0);
         });
       }, true);
       return editor.getText().split(/\\s+/).filter(Boolean).length;`,
      [EDITOR],
    );
    expect(words).toBe(5_000);
    const editor = await page().findElement(EDITOR);
    for (let n = 0; n < PAINT_KEYS; n++) {
      await page().sendKeys(editor, "a");
      await new Promise((r) => setTimeout(r, 100));
    }
    const paints = await waitFor("every key painted", async () => {
      const shown = await page().execute<number[]>("return window.__paints;");
      return shown.length >= PAINT_KEYS ? shown : undefined;
    });
    // What each change costs before any paint: the editor's update serialises the whole document.
    const serialise = await page().execute<number[]>(
      `const editor = document.querySelector(arguments[0]).editor;
       const times = [];
       for (let i = 0; i < 20; i++) {
         const started = performance.now();
         editor.getHTML();
         editor.getText();
         times.push(performance.now() - started);
       }
       return times;`,
      [EDITOR],
    );
    report(`getHTML + getText, 5000-word document          ${percentiles(serialise)}  (20 calls)`);
    const typed = await page().execute<string>(
      `return document.querySelector(arguments[0]).editor.getText().slice(-arguments[1]);`,
      [EDITOR, PAINT_KEYS],
    );
    expect(typed).toBe("a".repeat(PAINT_KEYS));
    report(
      `keystroke to paint, 5000-word document         ${percentiles(paints)}  (${PAINT_KEYS} keys)`,
    );
  });
});
