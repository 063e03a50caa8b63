import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { launchChromium, openPage, type OpenPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");

let server: StaticServer;
let service: TestService;
let browser: Browser;
let p: OpenPage;

beforeAll(async () => {
  [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
  p = await openPage(browser);
  await p.page.addInitScript(
    ([name, apiBaseUrl]) => Object.assign(window, { [name]: { apiBaseUrl } }),
    [HOST_ENV_GLOBAL, service.url] as const,
  );
  await p.page.goto(server.url + "/");
});

afterAll(async () => {
  await p?.close();
  await browser?.close();
  await Promise.all([server?.close(), service?.stop()]);
});

// The page's own origin and policy against the service, as the account client calls it.
describe("the service from a page of the application", () => {
  it("opens an anonymous session across origins, with credentials", async () => {
    const answer = await p.page.evaluate(async (base) => {
      const response = await fetch(`${base}/auth/sessions/anonymous`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: "{}",
        credentials: "include",
      });
      return { status: response.status, body: await response.json() };
    }, service.url);
    expect(answer.status).toBe(200);
    expect((await service.anonymousSessions()).map((s) => s.id)).toContain(answer.body.anon_id);
  });

  it("lets the page read a refusal and its body", async () => {
    const answer = await p.page.evaluate(async (base) => {
      const response = await fetch(`${base}/auth/me`, {
        headers: { "Content-Type": "application/json", Authorization: "Bearer nope" },
        credentials: "include",
      });
      return { status: response.status, text: await response.text() };
    }, service.url);
    expect(answer.status).toBe(401);
    expect(answer.text).toContain("INVALID_TOKEN");
    expect(p.errors.splice(0)).toEqual([expect.stringContaining("status of 401")]);
  });

  it("opens the dictation socket and records", async () => {
    const messages = await p.page.evaluate(async (base) => {
      const anon = await fetch(`${base}/auth/sessions/anonymous`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: "{}",
      });
      const { anon_id } = await anon.json();
      const socket = new WebSocket(`${base.replace(/^http/, "ws")}/ws/voice-recognition?device=web&anon_session_id=${anon_id}`);
      const seen: string[] = [];
      return new Promise<string[]>((done, fail) => {
        setTimeout(() => fail(new Error(`only ${seen.join(", ")}`)), 20_000);
        socket.onmessage = (event) => {
          const message = JSON.parse(event.data);
          seen.push(message.type);
          if (message.type === "connection_established") {
            socket.send(JSON.stringify({ type: "start_recording", data: { format: "wav", sample_rate: 16000, channels: 1, bit_depth: 16 } }));
          } else if (message.type === "recording_started") {
            socket.close(1000);
            done(seen);
          }
        };
      });
    }, service.url);
    expect(messages).toEqual(["connection_established", "recording_started"]);
    expect(p.errors).toEqual([]);
  });
});
