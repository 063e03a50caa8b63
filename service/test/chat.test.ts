import { describe, expect, it } from "vitest";
import { defaultTitle } from "../src/ai/titles.js";
import { anonymousId, createUser, useTestService } from "./helpers.js";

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

  it.each([
    ["", ""],
    ["  un\u00A0deux trois quatre cinq six sept", "un deux trois quatre cinq six"],
    ["Bilan.", "Bilan"],
  ])("defaultTitle(%j)", (body, title) => {
    expect(defaultTitle(body)).toBe(title);
  });
});
