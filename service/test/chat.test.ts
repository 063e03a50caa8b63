import { describe, expect, it } from "vitest";
import { defaultTitle } from "../src/ai/titles.js";
import { anonymousId, createUser, http, startTestService, useTestService } from "./helpers.js";

const env = useTestService();

async function titleOf(auth: Record<string, string>, ...messages: string[]) {
  const chat = await env.api.post("/api/v1/chat", { title: null }, auth);
  expect(chat.status).toBe(201);
  for (const content of messages) {
    const sent = await env.api.post(
      `/api/v1/chat/${chat.json.id}/messages`,
      { content, attachment_ids: [] },
      auth,
    );
    expect(sent.status).toBe(201);
  }
  return (await env.api.post(`/api/v1/chat/${chat.json.id}/generate-title`, {}, auth)).json;
}

describe("chat titles", () => {
  it("title a conversation with its body's first six words, for an account or an anonymous session", async () => {
    const user = env.api.bearer((await createUser(env.url)).access_token);
    expect(
      await titleOf(user, "Patient de 54 ans,  toux sèche depuis trois jours. Pas de fièvre."),
    ).toMatchObject({ title: "Patient de 54 ans, toux sèche" });
    const anon = { "x-anonymous-session-id": await anonymousId(env.url) };
    expect((await titleOf(anon, "Douleur thoracique.")).title).toBe("Douleur thoracique");
  });

  it("answers 404 to another account's conversation and to an unknown id", async () => {
    const owner = env.api.bearer((await createUser(env.url)).access_token);
    const other = env.api.bearer((await createUser(env.url)).access_token);
    const chat = await env.api.post("/api/v1/chat", {}, owner);
    for (const path of [
      `/${chat.json.id}/messages`,
      `/${chat.json.id}/generate-title`,
      "/x/generate-title",
    ]) {
      const answer = await env.api.post(`/api/v1/chat${path}`, { content: "a" }, other);
      expect(answer.status).toBe(404);
    }
  });

  it.each([
    ["a message without content", { attachment_ids: [] }],
    ["a blank message", { content: "  " }],
    ["attachments that are not a list", { content: "a", attachment_ids: "x" }],
  ])("refuses %s with 422", async (_name, body) => {
    const auth = env.api.bearer((await createUser(env.url)).access_token);
    const chat = await env.api.post("/api/v1/chat", {}, auth);
    expect((await env.api.post(`/api/v1/chat/${chat.json.id}/messages`, body, auth)).status).toBe(
      422,
    );
  });

  it("needs a caller", async () => {
    expect((await env.api.post("/api/v1/chat", {})).status).toBe(401);
  });

  it("bounds the conversations kept in memory: past the bound 429 with a text, until old ones go", async () => {
    let clock = Date.now();
    const bounded = await startTestService({ chatLimit: 3 }, { now: () => clock });
    try {
      const api = http(bounded.url);
      const callers = [
        api.bearer((await createUser(bounded.url)).access_token),
        { "x-anonymous-session-id": await anonymousId(bounded.url) },
      ];
      const ids: string[] = [];
      for (const caller of [callers[0]!, callers[1]!, callers[1]!]) {
        const created = await api.post("/api/v1/chat", {}, caller);
        expect(created.status).toBe(201);
        ids.push(created.json.id);
      }
      for (const caller of callers) {
        const refused = await api.post("/api/v1/chat", {}, caller);
        expect(refused.status).toBe(429);
        expect(refused.json).toEqual({
          code: "CHAT_LIMIT",
          detail: "Trop de conversations en cours sur ce service : réessayez dans quelques minutes",
        });
      }
      // The kept ones still work; an hour later they are forgotten and room is made.
      const sent = await api.post(`/api/v1/chat/${ids[0]}/messages`, { content: "a" }, callers[0]);
      expect(sent.status).toBe(201);
      clock += 60 * 60_000;
      expect((await api.post("/api/v1/chat", {}, callers[1]!)).status).toBe(201);
      // (The anonymous session outlives the hour; the access token does not.)
      const forgotten = await api.post(`/api/v1/chat/${ids[1]}/generate-title`, {}, callers[1]);
      expect(forgotten.status).toBe(404);
    } finally {
      await bounded.stop();
    }
  });

  it("refuses a message longer than an assistant's text with 422", async () => {
    const auth = env.api.bearer((await createUser(env.url)).access_token);
    const chat = await env.api.post("/api/v1/chat", {}, auth);
    const sent = await env.api.post(
      `/api/v1/chat/${chat.json.id}/messages`,
      { content: "x".repeat(200_001) },
      auth,
    );
    expect(sent.status).toBe(422);
    expect(sent.json.code).toBe("TEXT_TOO_LONG");
  });

  it.each([
    ["", ""],
    ["  un\u00A0deux trois quatre cinq six sept", "un deux trois quatre cinq six"],
    ["Bilan.", "Bilan"],
  ])("defaultTitle(%j)", (body, title) => {
    expect(defaultTitle(body)).toBe(title);
  });
});
