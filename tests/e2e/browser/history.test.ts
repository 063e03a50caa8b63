import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestUser } from "../../../service/testing/launch";
import { authRecordOf, HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { artifact, launchChromium, openPage, type OpenPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");

let server: StaticServer;
let service: TestService;
let browser: Browser;

beforeAll(async () => {
  [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await Promise.all([server?.close(), service?.stop()]);
});

/**
 * A page signed in as a new account. Every dictation socket the page opens is kept in
 * `window.__voiceSockets`, to see whether it was closed.
 */
async function signedInPage(): Promise<{ p: OpenPage; user: TestUser }> {
  const user = (await service.control("POST", "/users", {})) as TestUser;
  const p = await openPage(browser);
  await p.page.addInitScript(
    ([name, apiBaseUrl, auth]) => {
      Object.assign(window, { [name]: { apiBaseUrl } });
      if (!localStorage.getItem("orvane-auth")) localStorage.setItem("orvane-auth", auth);
      const sockets: WebSocket[] = [];
      Object.assign(window, { __voiceSockets: sockets });
      const Native = window.WebSocket;
      window.WebSocket = class extends Native {
        constructor(url: string | URL, protocols?: string | string[]) {
          super(url, protocols);
          // The account room's socket (it names a `session`) is not a dictation's.
          const address = String(url);
          if (address.includes("/ws/voice-recognition") && !/[?&]session=/.test(address))
            sockets.push(this);
        }
      };
    },
    [
      HOST_ENV_GLOBAL,
      service.url,
      authRecordOf(user),
    ] as const,
  );
  return { p, user };
}

const seed = (body: Record<string, unknown>) =>
  service.control("POST", "/history-records", body) as Promise<{ id: string }>;

async function operations(operation: string): Promise<string[]> {
  const { requests } = (await service.control("GET", `/requests?operation=${operation}`)) as {
    requests: { operation: string; status: number }[];
  };
  return requests.map((r) => `${r.operation} ${r.status}`);
}

describe("history pages against the service", () => {
  it("pages 45 records by 20 and counts the failed ones of the page shown", async () => {
    const { p, user } = await signedInPage();
    try {
      // Newest first: record i was dictated i minutes ago; every fourth one failed.
      for (let i = 0; i < 45; i++) {
        const failed = i % 4 === 0;
        await seed({
          user_id: user.user_id,
          status: failed ? "failed" : "success",
          final_text: failed ? "" : `Dictée numéro ${i}`,
          age_s: 60 * i,
          audio_s: 0,
        });
      }
      await p.page.goto(server.url + "/history");
      await p.page.getByRole("tab", { name: "Activités" }).click();
      await p.page.getByText("1–20 sur 45", { exact: true }).waitFor();
      expect(await p.page.getByTestId("failed-count").textContent()).toBe("5");
      await p.page.screenshot({ path: artifact("history-activities.png") });
      await p.page.getByRole("button", { name: /Échec/ }).click();
      await expect
        .poll(() => p.page.locator("li[data-status]").evaluateAll((rows) => rows.map((r) => r.dataset.status)))
        .toEqual(Array(5).fill("failed"));
      await p.page.getByRole("button", { name: "Page suivante" }).click();
      await p.page.getByText("21–40 sur 45", { exact: true }).waitFor();
      await p.page.getByRole("button", { name: "Page suivante" }).click();
      await p.page.getByText("41–45 sur 45", { exact: true }).waitFor();
      expect(await p.page.getByTestId("failed-count").textContent()).toBe("2");
      expect(p.errors.filter((e) => !/Failed to load resource/.test(e))).toEqual([]);
    } finally {
      await p.close();
    }
  }, 60_000);

  it("recovers a failed record through a socket of its own when the retry answers 404, and closes it", async () => {
    const { p, user } = await signedInPage();
    try {
      const { id } = await seed({ user_id: user.user_id, status: "failed", audio_s: 1 });
      await service.control("POST", "/faults", { operation: "history.retry", status: 404, times: 1 });
      await service.control("POST", "/transcripts", { text: "Patient vu ce jour pour une toux." });
      await p.page.goto(`${server.url}/history/${id}`);
      const panel = p.page.getByRole("region", { name: "Audio en cache" });
      await panel.getByRole("button", { name: "Relancer la transcription" }).click();
      await p.page.getByText("Patient vu ce jour pour une toux.").first().waitFor({ timeout: 40_000 });
      await p.page.getByText("Texte récupéré", { exact: true }).first().waitFor();
      await p.page.screenshot({ path: artifact("history-record-recovered.png") });
      expect(await operations("history.retry")).toEqual(["history.retry 404"]);
      await expect
        .poll(() =>
          p.page.evaluate(() =>
            (window as unknown as { __voiceSockets: WebSocket[] }).__voiceSockets.map((s) => s.readyState),
          ),
        )
        .toEqual([3]); // closed
    } finally {
      await p.close();
    }
  }, 60_000);
});
