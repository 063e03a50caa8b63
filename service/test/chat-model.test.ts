import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { PROMPTS } from "../src/ai/chat-engine.js";
import { readServiceConfig, Secret, type ChatModelSettings } from "../src/config.js";
import { createLogger } from "../src/log.js";
import { FakeEngine, type FakeBehaviour } from "../testing/fake-engines.js";
import { createUser, http, startTestService, type TestService } from "./helpers.js";

const RESTRUCTURE = "/api/v1/ai-assistant/orvane/restructure";
const EDITS = "/api/v1/ai-assistant/orvane/edits";
const KEY = "sk-local-abcdef";

let fake: FakeEngine;
const services: TestService[] = [];
const logged: string[] = [];

/** A caller of a service whose chat model has the given time limit. */
interface Caller {
  api: ReturnType<typeof http>;
  auth: Record<string, string>;
}
let caller: Caller;
/** Only the time-outs wait for their limit: the others must not race it on a loaded machine. */
let hasty: Caller;

const answer = (content: unknown, finishReason?: string): FakeBehaviour => ({
  kind: "answer",
  body: FakeEngine.chatAnswer(content, finishReason),
});

async function callerWith(timeoutMs: number): Promise<Caller> {
  const chatModel: ChatModelSettings = {
    url: fake.url,
    model: "mistral-local",
    timeoutMs,
    apiKey: new Secret(KEY),
  };
  const service = await startTestService(
    { chatModel },
    { log: createLogger("debug", (line) => logged.push(line)) },
  );
  services.push(service);
  const api = http(service.url);
  return { api, auth: api.bearer((await createUser(service.url)).access_token) };
}

beforeAll(async () => {
  fake = await FakeEngine.start();
  caller = await callerWith(10_000);
  hasty = await callerWith(1000);
});
afterEach(() => {
  fake.requests.length = 0;
  logged.length = 0;
});
afterAll(async () => {
  await Promise.all(services.map((s) => s.stop()));
  await fake.stop();
});

/** What the service asked the model: the system prompt and the user's message. */
function asked(): { system: string; user: string } {
  expect(fake.requests).toHaveLength(1);
  const json = fake.requests[0]!.json as { messages: { role: string; content: string }[] };
  const [system, user] = json.messages;
  expect([system?.role, user?.role]).toEqual(["system", "user"]);
  return { system: system!.content, user: user!.content };
}

async function title(body: string, { api, auth } = caller) {
  const chat = await api.post("/api/v1/chat", { title: null }, auth);
  await api.post(`/api/v1/chat/${chat.json.id}/messages`, { content: body }, auth);
  return api.post(`/api/v1/chat/${chat.json.id}/generate-title`, {}, auth);
}

const restructure = (body: object, { api, auth } = caller) => api.post(RESTRUCTURE, body, auth);

describe("the assistant by the user's chat model", () => {
  it("asks /v1/chat/completions with the model, the key and our prompt, and answers the model's text", async () => {
    fake.behave(answer("  Motif : toux sèche depuis trois jours.\n"));
    const answered = await restructure({ transcript: " toux sèche depuis trois jours " });
    expect(answered.status).toBe(200);
    expect(answered.json).toEqual({ text: "Motif : toux sèche depuis trois jours." });
    const [request] = fake.requests;
    expect(request).toMatchObject({ method: "POST", path: "/v1/chat/completions" });
    expect(request!.headers.authorization).toBe(`Bearer ${KEY}`);
    expect(request!.json).toMatchObject({ model: "mistral-local", stream: false });
    expect(asked()).toEqual({ system: PROMPTS.restructure, user: "toux sèche depuis trois jours" });
    expect(logged.join("\n")).not.toContain(KEY);
  });

  it.each([
    [
      "an observation request, whole, with its consignes",
      { transcript: "Rédige une observation.\n\nTRANSCRIPTION :\nJ’ai mal au dos." },
      PROMPTS.observation,
      "Rédige une observation.\n\nTRANSCRIPTION :\nJ’ai mal au dos.",
    ],
    [
      "a rewrite: the consigne, then the document",
      { transcript: " ajoute une conclusion ", document: "Toux.\nPas de fièvre." },
      PROMPTS.rewrite,
      "CONSIGNE :\najoute une conclusion\n\nDOCUMENT :\nToux.\nPas de fièvre.",
    ],
  ])("sends %s under the route's own prompt", async (_name, body, system, user) => {
    fake.behave(answer("Réponse du modèle."));
    expect((await restructure(body)).json).toEqual({ text: "Réponse du modèle." });
    expect(asked()).toEqual({ system, user });
  });

  it("answers an observation request without a transcript with no text, and asks no model", async () => {
    fake.behave(answer("Observation inventée."));
    const answered = await restructure({ transcript: "Rédige.\n\nTRANSCRIPTION :\n  " });
    expect(answered.json).toEqual({ text: "" });
    expect(fake.requests).toEqual([]);
  });

  it("titles a document with the model's one-line title", async () => {
    fake.behave(answer("Toux sèche sans fièvre"));
    const answered = await title("Patient de 54 ans, toux sèche depuis trois jours, sans fièvre.");
    expect(answered.json.title).toBe("Toux sèche sans fièvre");
    expect(asked()).toEqual({
      system: PROMPTS.title,
      user: "Patient de 54 ans, toux sèche depuis trois jours, sans fièvre.",
    });
  });

  it("keeps the located edits found in the text and drops the others", async () => {
    const window = "Motif : toux. Traitement : paracétamol 500 mg.";
    const edits = [
      { anchor_before: "Traitement : paracétamol ", old_text: "500 mg", new_text: "1 g" },
      { anchor_before: "Motif : toux.", new_text: " Pas de fièvre." },
      { anchor_before: "Motif : ", old_text: "fièvre", new_text: "toux" },
      { anchor_before: "", old_text: "", new_text: "" },
      { old_text: "", new_text: "ajout sans ancre" },
    ];
    fake.behave(answer("```json\n" + JSON.stringify({ edits }) + "\n```"));
    const { api, auth } = caller;
    const answered = await api.post(
      EDITS,
      { window, instruction: " remplace 500 mg par 1 g ", caret: 13 },
      auth,
    );
    expect(answered.status).toBe(200);
    expect(answered.json.edits).toEqual([
      edits[0],
      { anchor_before: "Motif : toux.", old_text: "", new_text: " Pas de fièvre." },
    ]);
    expect(asked()).toEqual({
      system: PROMPTS.edits,
      user: `CONSIGNE :\nremplace 500 mg par 1 g\n\nCURSEUR : après « Motif : toux. »\n\nTEXTE :\n${window}`,
    });
    expect(logged.join("\n")).toMatch(/3 proposed edit\(s\) dropped/);
  });

  const dictation = (on: Caller) => restructure({ transcript: "toux" }, on);
  const edits = ({ api, auth }: Caller) =>
    api.post(EDITS, { window: "Toux.", instruction: "corrige" }, auth);
  it.each<
    [
      string,
      FakeBehaviour,
      (on: Caller) => Promise<{ status: number; json: { code: string } }>,
      number,
      RegExp,
    ]
  >([
    ["a server error", { kind: "answer", status: 500, body: "oups" }, dictation, 503, /HTTP 500/],
    ["a closed connection", { kind: "close" }, dictation, 503, /request failed/],
    ["no answer in time", { kind: "silent" }, dictation, 504, /no answer within 1000 ms/],
    ["a body that never ends", { kind: "slow-body" }, dictation, 504, /no answer within/],
    ["an answer that is no JSON", { kind: "answer", body: "<html>" }, dictation, 502, /not JSON/],
    [
      "an answer without choices",
      { kind: "answer", body: { choices: [] } },
      dictation,
      502,
      /without a choice/,
    ],
    ["an empty answer", answer("  \n"), dictation, 502, /empty answer/],
    ["a content that is no text", answer(["Motif"]), dictation, 502, /without a text/],
    ["an answer cut at its length limit", answer("Motif : to", "length"), dictation, 502, /cut/],
    ["edits that are no JSON", answer("Voici les modifications."), edits, 502, /not JSON/],
    ["edits without a list", answer('{"edits": "aucune"}'), edits, 502, /without an edits list/],
    [
      "an edit member that is no text",
      answer('{"edits": [{"old_text": 5}]}'),
      edits,
      502,
      /old_text/,
    ],
    [
      "a title on two lines",
      answer("Toux\nsèche"),
      (on) => title("Toux sèche.", on),
      502,
      /one-line/,
    ],
  ])(
    "%s fails the request as an unavailable AI, and the log says why",
    async (_name, behaviour, call, status, reason) => {
      fake.behave(behaviour);
      const answered = await call(status === 504 ? hasty : caller);
      expect(answered.status).toBe(status);
      expect(answered.json.code).toBe("LLM_UNAVAILABLE");
      expect(logged.find((l) => l.includes("chat model failed"))).toMatch(reason);
    },
  );
});

describe("chat model settings", () => {
  it("are off by default, and need a model once an address is given", () => {
    expect(readServiceConfig({}).chatModel).toBeNull();
    expect(() => readServiceConfig({ ORVANE_SERVICE_LLM_URL: "http://127.0.0.1:8081" })).toThrow(
      /ORVANE_SERVICE_LLM_MODEL/,
    );
    expect(
      readServiceConfig({
        ORVANE_SERVICE_LLM_URL: "http://127.0.0.1:8081/",
        ORVANE_SERVICE_LLM_MODEL: "mistral",
      }).chatModel,
    ).toMatchObject({
      url: "http://127.0.0.1:8081",
      model: "mistral",
      timeoutMs: 120_000,
      apiKey: null,
    });
  });
});
