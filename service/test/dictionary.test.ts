import { describe, expect, it } from "vitest";
import { anonymousId, createUser, useTestService, VoiceClient, wavChunk } from "./helpers.js";

const env = useTestService();

const CORRECTIONS = "/api/post-processing/corrections";
const VOCABULARY = "/api/post-processing/vocabulary";

async function account() {
  const user = await createUser(env.url);
  const auth = env.api.bearer(user.access_token);
  const call = (method: string, path: string, body?: unknown) =>
    env.api.call(method, path, body, auth);
  return {
    user,
    corrections: () => call("GET", `${CORRECTIONS}/voice_dictation`),
    correct: (body: unknown) => call("POST", `${CORRECTIONS}/voice_dictation`, body),
    dropCorrection: (id: string) => call("DELETE", `${CORRECTIONS}/id/${encodeURIComponent(id)}`),
    terms: () => call("GET", `${VOCABULARY}/voice_dictation`),
    addTerm: (body: unknown) => call("POST", `${VOCABULARY}/voice_dictation`, body),
    dropTerm: (id: string) => call("DELETE", `${VOCABULARY}/id/${encodeURIComponent(id)}`),
  };
}

/** A dictation of the account transcribed as `text`; answers the text it came back with. */
async function dictate(token: string, text: string): Promise<string> {
  const client = env.track(await VoiceClient.open(env.url, { device: "web", token }));
  const sessionId = await client.startRecording();
  client.sendAudio(sessionId, 1, wavChunk(8000));
  await client.next("audio_received");
  client.send({ type: "stop_recording", data: { session_id: sessionId } });
  await client.next("recording_stopped");
  await env.api.post("/__test/transcripts", { session_id: sessionId, text, raw_text: text });
  client.send({
    type: "start_transcription",
    recording_session_id: sessionId,
    mode: "voice_dictation",
  });
  const done = await client.next("transcription_completed");
  const record = (await env.api.get(`/__test/recordings/${sessionId}/record`)).json;
  expect(record.final_text).toBe(done.data.processed_text);
  return done.data.processed_text as string;
}

describe("dictionary", () => {
  it("keeps each account's corrections and terms apart, and deletes only its own", async () => {
    const a = await account();
    const b = await account();

    const created = await a.correct({ wrong_form: " épistique ", correct_form: "épileptique" });
    expect(created.status).toBe(201);
    expect(created.json).toMatchObject({
      wrong_form: "épistique",
      correct_form: "épileptique",
      occurrences: 0,
      status: "confirmed",
    });
    expect(created.json.source).toBeUndefined();
    const learning = await a.correct({
      wrong_form: "Kardégik",
      correct_form: "Kardegic",
      confirmed: false,
      source: "auto",
    });
    expect(learning.json).toMatchObject({ status: "learning", source: "auto" });
    const term = await a.addTerm({ term: "HbA1c" });
    expect(term.status).toBe(201);
    expect(term.json).toMatchObject({ term: "HbA1c" });

    expect((await b.corrections()).json).toEqual({ corrections: [] });
    expect((await b.terms()).json).toEqual({ terms: [] });
    expect((await b.dropCorrection(created.json.id)).status).toBe(404);
    expect((await b.dropTerm(term.json.id)).status).toBe(404);
    expect((await b.dropCorrection("no-such-id")).status).toBe(404);

    const listed = (await a.corrections()).json.corrections;
    expect(listed.map((c: { wrong_form: string }) => c.wrong_form)).toEqual([
      "épistique",
      "Kardégik",
    ]);
    expect((await a.terms()).json.terms).toEqual([term.json]);

    expect((await a.dropCorrection(created.json.id)).status).toBe(204);
    expect((await a.dropTerm(term.json.id)).status).toBe(204);
    expect((await a.dropTerm(term.json.id)).status).toBe(404);
    expect((await a.corrections()).json.corrections).toEqual([learning.json]);
    expect((await a.terms()).json).toEqual({ terms: [] });
  });

  it("answers a second entry of the same wrong form, or the same term, under the first id", async () => {
    const a = await account();
    const first = (await a.correct({ wrong_form: "Kardégik", correct_form: "Kard" })).json;
    const again = await a.correct({ wrong_form: "Kardégik", correct_form: "Kardegic" });
    expect(again.status).toBe(200);
    expect(again.json).toMatchObject({ id: first.id, correct_form: "Kardegic" });
    const term = (await a.addTerm({ term: "Doliprane" })).json;
    const same = await a.addTerm({ term: "Doliprane" });
    expect(same.status).toBe(200);
    expect(same.json.id).toBe(term.id);
  });

  it.each([
    ["no wrong form", { correct_form: "x" }],
    ["a blank form", { wrong_form: "   ", correct_form: "x" }],
    ["a form that is no text", { wrong_form: 3, correct_form: "x" }],
    ["a line break", { wrong_form: "a\nb", correct_form: "x" }],
    ["an overlong form", { wrong_form: "a".repeat(201), correct_form: "x" }],
    ["the same form on both sides", { wrong_form: "abcd", correct_form: "abcd" }],
    ["a confirmed that is no boolean", { wrong_form: "a", correct_form: "b", confirmed: "no" }],
    ["an unknown source", { wrong_form: "a", correct_form: "b", source: "robot" }],
  ])("refuses a correction with %s and keeps nothing", async (_name, body) => {
    const a = await account();
    const answer = await a.correct(body);
    expect(answer.status).toBe(422);
    expect(answer.json.code).toBe("MISSING_FIELD");
    expect((await a.corrections()).json.corrections).toEqual([]);
  });

  it.each([
    ["a body that is no object", "[1]", 400],
    ["a blank term", { term: " " }, 422],
    ["no term", {}, 422],
  ])("refuses a term with %s", async (_name, body, status) => {
    const a = await account();
    expect((await a.addTerm(body)).status).toBe(status);
    expect((await a.terms()).json.terms).toEqual([]);
  });

  it("answers 403 ACCOUNT_REQUIRED to an anonymous session and 401 without one", async () => {
    const anon = { "x-anonymous-session-id": await anonymousId(env.url) };
    const path = `${CORRECTIONS}/voice_dictation`;
    const refused = await env.api.call("POST", path, { wrong_form: "a", correct_form: "b" }, anon);
    expect([refused.status, refused.json.code]).toEqual([403, "ACCOUNT_REQUIRED"]);
    expect((await env.api.get(path)).status).toBe(401);
  });

  it("applies confirmed corrections to the account's transcripts, and confirms a learning one met again", async () => {
    const a = await account();
    const b = await account();
    await a.correct({ wrong_form: "épistique", correct_form: "épileptique" });
    await a.correct({
      wrong_form: "Kardégik",
      correct_form: "Kardegic",
      confirmed: false,
      source: "auto",
    });
    const token = a.user.access_token;
    expect(await dictate(token, "Crise épistique, Épistique encore ; épistiques non.")).toBe(
      "Crise épileptique, épileptique encore ; épistiques non.",
    );
    // Met again: activated from that transcript on, and its source kept.
    expect(await dictate(token, "Kardégik le matin.")).toBe("Kardegic le matin.");
    const entries = (await a.corrections()).json.corrections;
    expect(
      entries.map((e: Record<string, unknown>) => [e.status, e.occurrences, e.source]),
    ).toEqual([
      ["confirmed", 2, undefined],
      ["confirmed", 1, "auto"],
    ]);
    expect(await dictate(b.user.access_token, "Crise épistique.")).toBe("Crise épistique.");
  });
});
