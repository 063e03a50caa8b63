import { request } from "node:http";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { WebSocket } from "ws";
import { createLogger } from "../src/log.js";
import {
  anonymousId,
  createUser,
  http,
  startTestService,
  VoiceClient,
  type TestService,
} from "./helpers.js";

// One service for the file, with its log kept: a refused request must leave no error line.
const logged: string[] = [];
let service: TestService;
beforeAll(async () => {
  service = await startTestService({}, { log: createLogger("info", (line) => logged.push(line)) });
});
beforeEach(() => {
  logged.length = 0;
});
afterAll(() => service.stop());

const REPORTS = "/api/v1/webhook/reports";
const report = { report_type: "bug", context: "La dictée s’arrête." };
const api = () => http(service.url);
const keptReports = async () => (await api().get("/__test/feedback-reports")).json.reports.length;
const anonymousSessions = async () =>
  (await api().get("/__test/anonymous-sessions")).json.sessions.length;
const errorLines = () => logged.filter((line) => line.includes("error:"));

/** A request with exactly these headers (fetch would add a Content-Type of its own). */
function rawPost(path: string, body: string, headers: Record<string, string | string[]>) {
  return new Promise<{ status: number; json: { code?: string; detail?: string } }>(
    (resolve, reject) => {
      const req = request(`${service.url}${path}`, { method: "POST", headers }, (res) => {
        let text = "";
        res.on("data", (chunk: Buffer) => (text += chunk.toString()));
        res.on("end", () => resolve({ status: res.statusCode ?? 0, json: JSON.parse(text) }));
      });
      req.on("error", reject);
      req.end(body);
    },
  );
}

describe("the content type of a body", () => {
  it.each([
    ["text/plain (a form or a simple request of another site)", "text/plain;charset=UTF-8"],
    ["a form", "application/x-www-form-urlencoded"],
    ["a multipart form", "multipart/form-data; boundary=x"],
    ["none at all", undefined],
    ["a look-alike of JSON", "application/jsonp"],
  ])("refuses %s with 415 and keeps nothing", async (_name, type) => {
    const before = await keptReports();
    const headers: Record<string, string> = type === undefined ? {} : { "Content-Type": type };
    const answer = await rawPost(REPORTS, JSON.stringify(report), headers);
    expect(answer.status).toBe(415);
    expect(answer.json).toEqual({
      code: "UNSUPPORTED_MEDIA_TYPE",
      detail: "Type de contenu non pris en charge : un corps JSON (application/json) est attendu",
    });
    expect(await keptReports()).toBe(before);
  });

  it.each([
    ["the clients' own", "application/json"],
    ["with a charset, in any case", "Application/JSON; charset=utf-8"],
    ["a JSON-based type", "application/merge-patch+json"],
  ])("takes JSON: %s", async (_name, type) => {
    const answer = await rawPost(REPORTS, JSON.stringify(report), { "Content-Type": type });
    expect(answer.status).toBe(201);
  });

  it("asks nothing of a request without a body", async () => {
    const user = await createUser(service.url);
    const chat = await api().post("/api/v1/chat", {}, api().bearer(user.access_token));
    const title = await rawPost(`/api/v1/chat/${chat.json.id}/generate-title`, "", {
      Authorization: `Bearer ${user.access_token}`,
    });
    expect(title.status).toBe(200);
  });
});

describe("the page origin of a state-changing request", () => {
  it.each([
    ["another site", "https://evil.example"],
    ["an opaque origin", "null"],
    ["a look-alike of an allowed host", "http://localhost:5173.evil.example"],
    ["two origins in one header", "http://localhost:5173, https://evil.example"],
    ["two Origin headers", ["http://localhost:5173", "http://localhost:5173"]],
  ])("refuses %s with 403 and changes nothing", async (_name, origin) => {
    const [reports, sessions] = [await keptReports(), await anonymousSessions()];
    for (const path of [REPORTS, "/auth/sessions/anonymous"]) {
      const answer = await rawPost(path, JSON.stringify(report), {
        "Content-Type": "application/json",
        Origin: origin,
      });
      expect(answer.status, path).toBe(403);
      expect(answer.json, path).toEqual({
        code: "ORIGIN_FORBIDDEN",
        detail: "Origine de la page non autorisée",
      });
    }
    expect([await keptReports(), await anonymousSessions()]).toEqual([reports, sessions]);
  });

  it("refuses every changing method, before credentials, and lets reads through", async () => {
    const user = await createUser(service.url);
    const evil = { ...api().bearer(user.access_token), Origin: "https://evil.example" };
    const created = await api().post(
      "/api/v1/documents",
      { title: "Courrier" },
      api().bearer(user.access_token),
    );
    const at = `/api/v1/documents/${created.json.id}`;
    for (const [method, path] of [
      ["POST", "/api/v1/documents"],
      ["PUT", at],
      ["PATCH", "/api/v1/voice-recognition/history/x"],
      ["DELETE", at],
    ] as const) {
      expect((await api().call(method, path, {}, evil)).status, method).toBe(403);
      // Without credentials too: the origin is judged first.
      const anonymous = await api().call(method, path, {}, { Origin: "https://evil.example" });
      expect(anonymous.status, method).toBe(403);
    }
    expect((await api().get(at, evil)).json.title).toBe("Courrier");
  });

  it.each([
    ["no Origin (a native client)", undefined],
    ["the desktop application's pages", "orvane://localhost"],
    ["a development server", "http://localhost:5173"],
    ["a page served on the loopback address", "http://127.0.0.1:4173"],
  ])("admits %s", async (_name, origin) => {
    const headers: Record<string, string> = origin === undefined ? {} : { Origin: origin };
    expect((await api().post("/auth/sessions/anonymous", {}, headers)).status).toBe(200);
    expect((await api().post(REPORTS, report, headers)).status).toBe(201);
  });

  it("takes the allowed origins from its setting", async () => {
    const own = await startTestService({ allowedOrigins: ["https://app.example"] });
    try {
      const post = (origin: string) =>
        http(own.url).post("/auth/sessions/anonymous", {}, { Origin: origin });
      expect((await post("https://app.example")).status).toBe(200);
      expect((await post("http://localhost:5173")).status).toBe(403);
    } finally {
      await own.stop();
    }
  });
});

/** JSON nested `depth` levels: arrays, with an object at the bottom. */
const nested = (depth: number) => "[".repeat(depth - 1) + "{}" + "]".repeat(depth - 1);
const DEEP = nested(400_000);

describe("deeply nested JSON", () => {
  it("refuses a body nested 400,000 levels with 400 and a clear text, wherever it is sent", async () => {
    const user = await createUser(service.url);
    const auth = api().bearer(user.access_token);
    const anon = { "x-anonymous-session-id": await anonymousId(service.url) };
    const before = await keptReports();
    const cases: [string, string, Record<string, string>][] = [
      [REPORTS, `{"report_type":"bug","context":"x","details":${DEEP}}`, {}],
      ["/api/v1/voice-recognition/orvane-events", `{"type":"x","data":${DEEP}}`, auth],
      ["/api/v1/voice-recognition/remote-control", `{"id":"1","machineId":"m","a":${DEEP}}`, auth],
      [
        "/api/v1/ai-assistant/orvane/edits",
        `{"window":"a","instruction":"supprime a","x":${DEEP}}`,
        anon,
      ],
      ["/auth/sessions/anonymous", DEEP, {}],
    ];
    for (const [path, body, headers] of cases) {
      const answer = await api().call("POST", path, body, headers);
      expect(answer.status, path).toBe(400);
      expect(answer.json, path).toEqual({
        code: "JSON_TOO_DEEP",
        detail: "Corps JSON trop imbriqué : au plus 128 niveaux",
      });
    }
    expect(await keptReports()).toBe(before);
    expect(errorLines()).toEqual([]);
  });

  it("keeps a body at the bound as it came, and counts no bracket inside a text", async () => {
    const details = JSON.parse(nested(127)) as unknown;
    const body = { ...report, details, note: '[[[[{{{{\\"[[[['.repeat(100) };
    expect((await api().post(REPORTS, body)).status).toBe(201);
    const kept = (await api().get("/__test/feedback-reports")).json.reports.at(-1).report;
    expect(kept).toEqual(body);
    expect((await api().post(REPORTS, { ...report, details: [details] })).status).toBe(400);
  });

  it("answers a deep message on the dictation socket with an error, and the socket goes on", async () => {
    const user = await createUser(service.url);
    const query = { device: "desktop", token: user.access_token, session: user.professional_id };
    const host = await VoiceClient.open(service.url, query);
    const phone = await VoiceClient.open(service.url, { ...query, device: "mobile" });
    await host.next("peer_connected");
    try {
      for (const message of [`{"type":"relay","kind":"x","p":${DEEP}}`, DEEP]) {
        host.send(message);
        expect((await host.next("error")).data).toEqual({
          code: "JSON_TOO_DEEP",
          message: "Message JSON trop imbriqué : au plus 128 niveaux",
        });
      }
      host.send({ type: "relay", kind: "caret" });
      const relayed = (await phone.next("peer_event")) as unknown as { payload: unknown };
      expect(relayed.payload).toEqual({ kind: "caret" });
      expect(await host.startRecording()).toEqual(expect.any(String));
      expect(errorLines()).toEqual([]);
    } finally {
      host.close();
      phone.close();
    }
  });

  it("leaves the data socket, which reads nothing devices send, open and relaying", async () => {
    const user = await createUser(service.url);
    const url = `${service.url.replace(/^http/, "ws")}/ws/orvane-data?token=${user.access_token}`;
    const ws = new WebSocket(url);
    const frames: string[] = [];
    ws.on("message", (data) => frames.push(String(data)));
    await new Promise((resolve) => ws.once("open", resolve));
    try {
      ws.send(DEEP);
      const event = { type: "document.updated", id: "d1" };
      const posted = await api().post(
        "/api/v1/voice-recognition/orvane-events",
        event,
        api().bearer(user.access_token),
      );
      expect(posted.status).toBe(202);
      await expect.poll(() => frames.map((f) => JSON.parse(f) as unknown)).toEqual([event]);
      expect(ws.readyState).toBe(WebSocket.OPEN);
      expect(errorLines()).toEqual([]);
    } finally {
      ws.close();
    }
  });
});
