import { describe, expect, it } from "vitest";
import { anonymousId, useTestService, VoiceClient } from "./helpers.js";

const env = useTestService();
const voiceClient = () => env.voice({});

describe("faults", () => {
  it("fails the next N calls with the status and body given, then answers normally", async () => {
    await env.api.post("/__test/faults", {
      operation: "auth.anonymous",
      times: 2,
      status: 503,
      body: { detail: "maintenance" },
    });
    for (let i = 0; i < 2; i++) {
      const answer = await env.api.post("/auth/sessions/anonymous");
      expect(answer.status).toBe(503);
      expect(answer.json).toEqual({ detail: "maintenance" });
    }
    expect((await env.api.post("/auth/sessions/anonymous")).status).toBe(200);
  });

  it.each([
    ["a text body", 500, "pas du JSON", "pas du JSON"],
    ["no body", 500, null, ""],
    ["a 200 without body", 200, null, ""],
  ])("can answer %s", async (_name, status, body, text) => {
    await env.api.post("/__test/faults", { operation: "auth.refresh", status, body });
    const answer = await env.api.post("/auth/refresh-token", { refresh_token: "x" });
    expect(answer.status).toBe(status);
    expect(answer.text).toBe(text);
  });

  it("refuses a socket with a fault on its connection", async () => {
    const anonId = await anonymousId(env.url);
    await env.api.post("/__test/faults", { operation: "ws.voice.connect", status: 502 });
    expect(await VoiceClient.refusal(env.url, { anon_session_id: anonId })).toBe(502);
    env.track(await VoiceClient.open(env.url, { anon_session_id: anonId }));
  });

  it("answers a socket message with the fault's error, e.g. a refused resume", async () => {
    const { client } = await voiceClient();
    const sessionId = await client.startRecording();
    await env.api.post("/__test/faults", {
      operation: "ws.resume_recording",
      status: 400,
      body: { code: "SESSION_RESUME_FAILED", message: "reprise impossible" },
    });
    client.send({ type: "resume_recording", session_id: sessionId });
    expect((await client.next("error")).data).toEqual({
      code: "SESSION_RESUME_FAILED",
      message: "reprise impossible",
    });
  });

  it("refuses a fault whose body is too deep to send, and goes on serving", async () => {
    const deep = "[".repeat(20_000) + "]".repeat(20_000);
    const fault = (operation: string) =>
      env.api.post("/__test/faults", `{"operation":"${operation}","status":418,"body":${deep}}`);
    for (const operation of ["auth.anonymous", "ws.voice.connect"]) {
      const refused = await fault(operation);
      expect(refused.status).toBe(400);
      expect(refused.json.code).toBe("JSON_TOO_DEEP");
    }
    const answer = await fetch(`${env.url}/auth/sessions/anonymous`, {
      method: "POST",
      signal: AbortSignal.timeout(3000),
    });
    expect(answer.status).toBe(200);
    const anonId = await anonymousId(env.url);
    env.track(await VoiceClient.open(env.url, { anon_session_id: anonId }));
  });

  it("checks the control's own input", async () => {
    expect((await env.api.post("/__test/faults", { operation: "auth.me" })).status).toBe(422);
    expect((await env.api.post("/__test/sockets/close", { code: 1005 })).status).toBe(422);
    expect((await env.api.post("/__test/acks", {})).status).toBe(422);
    for (const bad of [{ token_workspace: 3 }, { access_ttl_s: "1" }, { scope: 5 }]) {
      const user = { email: "refuse@example.test", ...bad };
      expect((await env.api.post("/__test/users", user)).status).toBe(422);
    }
    expect((await env.api.post("/__test/users", { email: "refuse@example.test" })).status).toBe(
      200,
    );
  });
});

describe("delays", () => {
  it("holds an answer until its delay ends, and a reset ends it at once", async () => {
    await env.api.post("/__test/delays", { operation: "auth.anonymous", delay_ms: 60_000 });
    let settled = false;
    const pending = env.api.post("/auth/sessions/anonymous").then((a) => {
      settled = true;
      return a;
    });
    await new Promise((r) => setTimeout(r, 200));
    expect(settled).toBe(false);
    await env.api.post("/__test/reset");
    expect((await pending).status).toBe(200);
  });

  it("delays socket messages in order", async () => {
    const { client } = await voiceClient();
    const sessionId = await client.startRecording();
    await env.api.post("/__test/delays", { operation: "ws.send_audio", delay_ms: 300 });
    const started = Date.now();
    client.sendAudio(sessionId, 1);
    client.sendAudio(sessionId, 2);
    expect((await client.next("audio_received")).data.sequence_number).toBe(1);
    expect(Date.now() - started).toBeGreaterThanOrEqual(250);
    expect((await client.next("audio_received")).data.sequence_number).toBe(2);
  });
});

describe("socket closing", () => {
  it.each([1006, 4001, 1011])(
    "closes the live sockets of a session now with code %i",
    async (code) => {
      const { client } = await voiceClient();
      const { client: bystander } = await voiceClient();
      const sessionId = await client.startRecording();
      const answer = await env.api.post("/__test/sockets/close", { code, session_id: sessionId });
      expect(answer.json).toEqual({ closed: 1 });
      expect((await client.closed).code).toBe(code);
      await bystander.startRecording();
    },
  );

  it("closes by its session a socket that only transcribes it", async () => {
    const { client, anonId } = await voiceClient();
    const sessionId = await client.startRecording();
    client.sendAudio(sessionId, 1);
    await client.next("audio_received");
    client.close();
    const later = env.track(await VoiceClient.open(env.url, { anon_session_id: anonId }));
    await env.api.post("/__test/transcripts", { text: "x", delay_ms: 5_000 });
    later.send({ type: "start_transcription", recording_session_id: sessionId });
    await later.next("transcription_started");
    const answer = await env.api.post("/__test/sockets/close", {
      code: 4002,
      session_id: sessionId,
    });
    expect(answer.json).toEqual({ closed: 1 });
    expect((await later.closed).code).toBe(4002);
  });

  it("closes at a coming message, before handling it", async () => {
    const { client } = await voiceClient();
    const sessionId = await client.startRecording();
    await env.api.post("/__test/sockets/close", { code: 4000, on_message: "send_audio", after: 1 });
    client.sendAudio(sessionId, 1);
    await client.next("audio_received");
    client.sendAudio(sessionId, 2);
    expect((await client.closed).code).toBe(4000);
    const frames = (await env.api.get(`/__test/recordings/${sessionId}/frames`)).json.frames;
    expect(frames.map((f: { sequence_number: number }) => f.sequence_number)).toEqual([1]);
  });
});

describe("acknowledgements", () => {
  it("withholds the next N acknowledgements; the next one covers them all", async () => {
    const { client } = await voiceClient();
    const sessionId = await client.startRecording();
    await env.api.post("/__test/acks", { withhold: true, count: 2 });
    client.sendAudio(sessionId, 1);
    client.sendAudio(sessionId, 2);
    client.sendAudio(sessionId, 3);
    expect((await client.next("audio_received")).data.sequence_number).toBe(3);
    expect(client.pending().filter((m) => m.type === "audio_received")).toEqual([]);
  });
});

describe("read-back", () => {
  it("logs each request's operation, status and kind of credential, never the credential", async () => {
    const anonId = await anonymousId(env.url);
    await env.api.get("/auth/me", { "x-anonymous-session-id": anonId });
    await env.api.get("/no/such/route");
    const { requests } = (await env.api.get("/__test/requests")).json;
    expect(requests).toMatchObject([
      { operation: "auth.anonymous", status: 200, auth: "none" },
      { operation: "auth.me", status: 403, auth: "anonymous" },
      { operation: "unknown", status: 404, path: "/no/such/route" },
    ]);
    expect(JSON.stringify(requests)).not.toContain(anonId);
    const onlyMe = (await env.api.get("/__test/requests?operation=auth.me")).json.requests;
    expect(onlyMe).toHaveLength(1);
  });

  it("lists recordings and anonymous sessions", async () => {
    const { client, anonId } = await voiceClient();
    const sessionId = await client.startRecording();
    const { recordings } = (await env.api.get("/__test/recordings")).json;
    expect(recordings).toContainEqual(
      expect.objectContaining({
        session_id: sessionId,
        owner_kind: "anonymous",
        status: "recording",
      }),
    );
    const { sessions } = (await env.api.get("/__test/anonymous-sessions")).json;
    expect(sessions.map((s: { id: string }) => s.id)).toContain(anonId);
    expect((await env.api.get("/__test/recordings/unknown/frames")).status).toBe(404);
  });
});
