import { createHash } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { readServiceConfig } from "../src/config.js";
import { startService } from "../src/service.js";
import {
  anonymousId,
  createUser,
  http,
  startTestService,
  useTestService,
  VoiceClient,
  wavChunk,
} from "./helpers.js";

const env = useTestService();
const anonymousClient = () => env.voice();

async function frames(sessionId: string) {
  return (await env.api.get(`/__test/recordings/${sessionId}/frames`)).json.frames as {
    sequence_number: number;
    duplicate: boolean;
  }[];
}

describe("connection", () => {
  it("opens with an access token or an anonymous session and greets the client", async () => {
    const user = await createUser(env.url);
    env.track(await VoiceClient.open(env.url, { device: "web", token: user.access_token }));
    await anonymousClient();
  });

  it.each([
    ["no credential", {}],
    ["a bad token", { token: "x.y.z" }],
    ["an unknown anonymous session", { anon_session_id: "nope" }],
  ])("refuses %s with 401", async (_name, query) => {
    expect(await VoiceClient.refusal(env.url, query)).toBe(401);
  });

  it("answers unreadable messages with an error and stays open", async () => {
    const { client } = await anonymousClient();
    for (const bad of ["not json", "[1,2]", JSON.stringify({ data: {} })]) {
      client.send(bad);
      expect((await client.next("error")).data.code).toBe("INVALID_MESSAGE");
    }
    client.send({ type: "dance" });
    expect((await client.next("error")).data).toMatchObject({ code: "UNKNOWN_MESSAGE_TYPE" });
    await client.startRecording();
  });

  it("closes a socket that sends a frame over its size limit, and goes on serving", async () => {
    const { client } = await anonymousClient();
    client.ws.send(Buffer.alloc(9 * 1024 * 1024), { binary: true });
    expect((await client.closed).code).toBe(1009);
    await (await anonymousClient()).client.startRecording();
  });
});

describe("recording with numbered audio", () => {
  it("acknowledges each frame and keeps each number once", async () => {
    const { client } = await anonymousClient();
    const sessionId = await client.startRecording();
    for (const seq of [1, 2, 3]) {
      client.sendAudio(sessionId, seq);
      expect((await client.next("audio_received")).data).toEqual({
        session_id: sessionId,
        sequence_number: seq,
      });
    }
    client.sendAudio(sessionId, 2); // a resend after a lost acknowledgement
    expect((await client.next("audio_received")).data.sequence_number).toBe(3);
    expect(await frames(sessionId)).toMatchObject([
      { sequence_number: 1, duplicate: false },
      { sequence_number: 2, duplicate: false },
      { sequence_number: 3, duplicate: false },
      { sequence_number: 2, duplicate: true },
    ]);
  });

  it("reads back what it kept: each number once, in order, with the digest of its first PCM", async () => {
    const { client } = await anonymousClient();
    const sessionId = await client.startRecording();
    const pcmOf = (value: number) => wavChunk(64, value).subarray(44);
    const sha = (value: number) => createHash("sha256").update(pcmOf(value)).digest("hex");
    // Out of order, and a resend of 2 whose content differs: the first arrival is what counts.
    for (const [seq, value] of [
      [1, 11],
      [3, 33],
      [2, 22],
      [2, 99],
    ] as const) {
      client.sendAudio(sessionId, seq, wavChunk(64, value));
      await client.next("audio_received");
    }
    const readBack = (await env.api.get(`/__test/recordings/${sessionId}/frames`)).json;
    expect(readBack.stored).toEqual([
      { sequence_number: 1, sha256: sha(11), bytes: 128 },
      { sequence_number: 2, sha256: sha(22), bytes: 128 },
      { sequence_number: 3, sha256: sha(33), bytes: 128 },
    ]);
    expect(readBack.frames.map((f: { sequence_number: number }) => f.sequence_number)).toEqual([
      1, 3, 2, 2,
    ]);
  });

  it("never acknowledges past a gap", async () => {
    const { client } = await anonymousClient();
    const sessionId = await client.startRecording();
    client.sendAudio(sessionId, 1);
    expect((await client.next("audio_received")).data.sequence_number).toBe(1);
    client.sendAudio(sessionId, 3);
    expect((await client.next("audio_received")).data.sequence_number).toBe(1);
    client.sendAudio(sessionId, 2);
    expect((await client.next("audio_received")).data.sequence_number).toBe(3);
  });

  it.each([
    ["a sequence number of 0", { sequence_number: 0 }, "INVALID_FIELD"],
    ["a fractional sequence number", { sequence_number: 1.5 }, "INVALID_FIELD"],
    ["bad base64", { audio_data: "***" }, "INVALID_AUDIO"],
    [
      "something that is not WAV",
      { audio_data: Buffer.from("hello world!").toString("base64") },
      "INVALID_AUDIO",
    ],
    [
      "48 kHz audio",
      { audio_data: wavChunk(100, 1, { rate: 48_000, channels: 1 }).toString("base64") },
      "INVALID_AUDIO",
    ],
    [
      "a truncated WAV",
      { audio_data: wavChunk(100).subarray(0, 100).toString("base64") },
      "INVALID_AUDIO",
    ],
    ["no audio", { audio_data: undefined }, "INVALID_FIELD"],
  ])("refuses a frame with %s", async (_name, override, code) => {
    const { client } = await anonymousClient();
    const sessionId = await client.startRecording();
    client.send({
      type: "send_audio",
      session_id: sessionId,
      sequence_number: 1,
      audio_data: wavChunk(10).toString("base64"),
      ...override,
    });
    expect((await client.next("error")).data.code).toBe(code);
    expect(await frames(sessionId)).toEqual([]);
  });

  it("refuses another format at the start", async () => {
    const { client } = await anonymousClient();
    client.send({
      type: "start_recording",
      data: { format: "wav", sample_rate: 44100, channels: 1, bit_depth: 16 },
    });
    expect((await client.next("error")).data.code).toBe("UNSUPPORTED_AUDIO_FORMAT");
  });

  it("keeps every caller to their own recordings", async () => {
    const { client: owner } = await anonymousClient();
    const { client: other } = await anonymousClient();
    const sessionId = await owner.startRecording();
    other.sendAudio(sessionId, 1);
    expect((await other.next("error")).data.code).toBe("SESSION_ACCESS_DENIED");
    other.send({ type: "resume_recording", session_id: sessionId });
    expect((await other.next("error")).data.code).toBe("SESSION_ACCESS_DENIED");
    other.send({
      type: "start_transcription",
      recording_session_id: sessionId,
      mode: "voice_dictation",
    });
    expect((await other.next("transcription_failed")).data.error_message).toMatch(/autre compte/);
  });

  it("stops, and refuses audio after the stop", async () => {
    const { client } = await anonymousClient();
    const sessionId = await client.startRecording();
    client.sendAudio(sessionId, 1);
    await client.next("audio_received");
    client.send({ type: "stop_recording", data: { session_id: sessionId } });
    expect((await client.next("recording_stopped")).data).toMatchObject({
      session_id: sessionId,
      last_sequence_number: 1,
    });
    client.sendAudio(sessionId, 2);
    expect((await client.next("error")).data.code).toBe("RECORDING_STOPPED");
    client.send({ type: "stop_recording", data: { session_id: sessionId } });
    await client.next("recording_stopped");
  });
});

describe("resumption", () => {
  it("resumes on a new socket at the last number held, and takes the rest without loss", async () => {
    const { client, anonId } = await anonymousClient();
    const sessionId = await client.startRecording();
    for (const seq of [1, 2]) client.sendAudio(sessionId, seq);
    await client.next("audio_received");
    await client.next("audio_received");
    client.ws.terminate();

    const again = env.track(
      await VoiceClient.open(env.url, {
        device: "desktop",
        anon_session_id: anonId,
      }),
    );
    again.send({ type: "resume_recording", session_id: sessionId });
    expect((await again.next("recording_resumed")).data).toEqual({
      session_id: sessionId,
      last_sequence_number: 2,
    });
    again.sendAudio(sessionId, 3);
    expect((await again.next("audio_received")).data.sequence_number).toBe(3);
    expect((await frames(sessionId)).map((f) => f.sequence_number)).toEqual([1, 2, 3]);
  });

  it.each([
    ["an unknown session", () => Promise.resolve("0000"), "SESSION_NOT_FOUND"],
    [
      "a stopped session",
      async (client: VoiceClient) => {
        const id = await client.startRecording();
        client.send({ type: "stop_recording", data: { session_id: id } });
        await client.next("recording_stopped");
        return id;
      },
      "SESSION_CANNOT_RESUME",
    ],
  ])("refuses to resume %s", async (_name, prepare, code) => {
    const { client } = await anonymousClient();
    const id = await prepare(client);
    client.send({ type: "resume_recording", session_id: id });
    expect((await client.next("error")).data.code).toBe(code);
  });
});

describe("transcription", () => {
  async function recorded(client: VoiceClient, chunks = 2, value = 1000): Promise<string> {
    const sessionId = await client.startRecording();
    for (let seq = 1; seq <= chunks; seq++) {
      client.sendAudio(sessionId, seq, wavChunk(8000, value));
      await client.next("audio_received");
    }
    client.send({ type: "stop_recording", data: { session_id: sessionId } });
    await client.next("recording_stopped");
    return sessionId;
  }

  function transcribe(client: VoiceClient, sessionId: string, mode = "voice_dictation") {
    client.send({
      type: "start_transcription",
      recording_session_id: sessionId,
      model: "whisper-large-v3-turbo",
      mode,
    });
  }

  it("answers honestly by default: the duration and level of what it received", async () => {
    const { client } = await anonymousClient();
    const sessionId = await recorded(client, 2, 3277); // 1 s at about -20 dBFS
    transcribe(client, sessionId);
    const started = await client.next("transcription_started");
    const recordId = started.data.dictation_record_id;
    expect((await client.next("transcription_progress")).data.partial_text).toBe(
      "Audio reçu : 1,0 s…",
    );
    const done = await client.next("transcription_completed");
    expect(done.data).toMatchObject({ session_id: sessionId, dictation_record_id: recordId });
    expect(done.data.processed_text).toBe(
      "Audio reçu : 1,0 s, niveau moyen −20,0 dBFS, crête −20,0 dBFS. Ce service local ne fait pas de reconnaissance vocale.",
    );
  });

  it("calls silence silence", async () => {
    const { client } = await anonymousClient();
    transcribe(client, await recorded(client, 1, 0));
    expect((await client.next("transcription_completed")).data.processed_text).toMatch(
      /0,5 s, silence complet/,
    );
  });

  it("gives a scripted transcript with its partial texts, and records it", async () => {
    const { client } = await anonymousClient();
    const sessionId = await recorded(client);
    await env.api.post("/__test/transcripts", {
      session_id: sessionId,
      partials: ["Bonjour", "Bonjour docteur"],
      raw_text: "bonjour docteur",
      text: "Bonjour docteur.",
    });
    transcribe(client, sessionId, "assistant");
    expect((await client.next("transcription_progress")).data.partial_text).toBe("Bonjour");
    expect((await client.next("transcription_progress")).data.partial_text).toBe("Bonjour docteur");
    const done = await client.next("transcription_completed");
    expect(done.data).toMatchObject({
      full_text: "bonjour docteur",
      processed_text: "Bonjour docteur.",
    });
    const record = (await env.api.get(`/__test/recordings/${sessionId}/record`)).json;
    expect(record).toMatchObject({
      id: done.data.dictation_record_id,
      mode: "assistant",
      status: "success",
      raw_transcript: "bonjour docteur",
      final_text: "Bonjour docteur.",
      source_device: "desktop",
      duration_ms: 1000,
    });
  });

  it.each([
    [
      "a failure with a partial text",
      { fail: { error_message: "moteur indisponible", partial_text: "Bonjour" } },
      "transcription_failed",
      { error_message: "moteur indisponible", partial_text: "Bonjour" },
    ],
    [
      "a failure without text",
      { fail: true },
      "transcription_failed",
      { error_message: "Échec de la reconnaissance vocale" },
    ],
    [
      "an abort",
      { abort: { partial_text: "Bonj" } },
      "transcription_aborted",
      { partial_text: "Bonj" },
    ],
  ])("reports %s and marks the record failed", async (_name, script, type, expected) => {
    const { client } = await anonymousClient();
    const sessionId = await recorded(client);
    await env.api.post("/__test/transcripts", script);
    transcribe(client, sessionId);
    const message = await client.next(type);
    expect(message.data).toMatchObject(expected);
    if (!("partial_text" in expected)) expect(message.data.partial_text).toBeUndefined();
    expect((await env.api.get(`/__test/recordings/${sessionId}/record`)).json.status).toBe(
      "failed",
    );
  });

  it("transcribes the kept audio again later, on another socket, into the same record", async () => {
    const { client, anonId } = await anonymousClient();
    const sessionId = await recorded(client);
    await env.api.post("/__test/transcripts", { fail: true });
    transcribe(client, sessionId);
    const failed = await client.next("transcription_failed");
    client.close();

    const later = env.track(
      await VoiceClient.open(env.url, {
        device: "desktop",
        anon_session_id: anonId,
      }),
    );
    await env.api.post("/__test/transcripts", { text: "Deuxième essai." });
    later.send({ type: "stop_recording", data: { session_id: sessionId } });
    await later.next("recording_stopped");
    transcribe(later, sessionId);
    const done = await later.next("transcription_completed");
    expect(done.data.processed_text).toBe("Deuxième essai.");
    expect(done.data.dictation_record_id).toBe(failed.data.dictation_record_id);
  });

  it("stops a recording that is still open when its transcription is asked", async () => {
    const { client } = await anonymousClient();
    const sessionId = await client.startRecording();
    client.sendAudio(sessionId, 1);
    await client.next("audio_received");
    transcribe(client, sessionId);
    await client.next("transcription_completed");
    client.sendAudio(sessionId, 2);
    expect((await client.next("error")).data.code).toBe("RECORDING_STOPPED");
  });

  it.each([
    [
      "no audio",
      async (c: VoiceClient) => c.startRecording(),
      "voice_dictation",
      /Aucun audio reçu/,
    ],
    ["an unknown session", async () => "inconnue", "voice_dictation", /introuvable/],
    ["an unknown mode", (c: VoiceClient) => recorded(c), "chanson", /invalide : mode/],
  ])("fails at once for %s", async (_name, prepare, mode, text) => {
    const { client } = await anonymousClient();
    transcribe(client, await prepare(client), mode);
    expect((await client.next("transcription_failed")).data.error_message).toMatch(text);
  });

  it("fails a second request while the session is being transcribed, and finishes the first", async () => {
    const { client } = await anonymousClient();
    const sessionId = await recorded(client);
    await env.api.post("/__test/transcripts", { text: "Premier.", delay_ms: 300 });
    transcribe(client, sessionId);
    await client.next("transcription_started");
    transcribe(client, sessionId);
    expect((await client.next("transcription_failed")).data.error_message).toMatch(/déjà en cours/);
    expect((await client.next("transcription_completed")).data.processed_text).toBe("Premier.");
  });

  /** A client of another service, with a recording that holds one chunk. */
  async function oneChunkOn(url: string) {
    const anonId = await anonymousId(url);
    const client = env.track(await VoiceClient.open(url, { anon_session_id: anonId }));
    const sessionId = await client.startRecording();
    client.sendAudio(sessionId, 1);
    await client.next("audio_received");
    return { client, sessionId };
  }

  it("fails with AUDIO_EXPIRED once the audio is past its retention", async () => {
    const short = await startTestService({ audioRetentionS: 1 });
    try {
      const { client, sessionId } = await oneChunkOn(short.url);
      await new Promise((r) => setTimeout(r, 1100));
      expect(short.ctx.recordings.purgeExpiredAudio()).toBe(1);
      expect(short.ctx.recordings.receipts(sessionId)).toEqual([]);
      expect(short.ctx.recordings.audio(sessionId).frames).toBe(0);
      transcribe(client, sessionId);
      expect((await client.next("transcription_failed")).data.error_message).toMatch(
        /^AUDIO_EXPIRED/,
      );
    } finally {
      await short.stop();
    }
  });

  it("fails, at the next start, a transcription cut off by a stop of the service", async () => {
    const dataDir = mkdtempSync(join(tmpdir(), "orvane-service-test-"));
    const config = {
      ...readServiceConfig({ ORVANE_SERVICE_PORT: "0", ORVANE_SERVICE_DATA_DIR: dataDir }),
      logLevel: "error" as const,
    };
    const first = await startService(config, {
      engine: { transcribe: () => new Promise(() => {}) },
    });
    const { client, sessionId } = await oneChunkOn(first.url);
    transcribe(client, sessionId);
    await client.next("transcription_started");
    await first.close();
    const second = await startService(config);
    try {
      expect(second.ctx.recordings.recordOfSession(sessionId)?.status).toBe("failed");
    } finally {
      await second.close();
      rmSync(dataDir, { recursive: true, force: true });
    }
  });

  it("fails a transcription the engine does not finish in time, and lets it be asked again", async () => {
    const bounded = await startTestService({ transcriptionLimitS: 1 });
    const api = http(bounded.url);
    try {
      const { client, sessionId } = await oneChunkOn(bounded.url);
      await api.post("/__test/transcripts", { text: "Trop tard.", delay_ms: 60_000 });
      transcribe(client, sessionId);
      await client.next("transcription_started");
      expect((await client.next("transcription_failed")).data.error_message).toMatch(
        /pas répondu à temps/,
      );
      expect(bounded.ctx.recordings.recordOfSession(sessionId)?.status).toBe("failed");

      await api.post("/__test/transcripts", { text: "Cette fois.", delay_ms: 200 });
      transcribe(client, sessionId);
      await client.next("transcription_started");
      expect((await client.next("transcription_completed")).data.processed_text).toBe(
        "Cette fois.",
      );
      // The stalled first call answers now, late: its answer is dropped.
      await api.post("/__test/reset");
      await new Promise((r) => setTimeout(r, 100));
      expect(client.pending().map((m) => m.type)).toEqual([]);
      expect(bounded.ctx.recordings.recordOfSession(sessionId)).toMatchObject({
        status: "success",
        final_text: "Cette fois.",
      });
    } finally {
      await bounded.stop();
    }
  });
});

describe("the audio an anonymous session keeps", () => {
  // One second: three chunks of 4,096 samples (0.77 s) fit, a fourth does not.
  it("is bounded: past the bound a chunk is refused with a text, and accounts are not bounded", async () => {
    let clock = Date.now();
    const bounded = await startTestService(
      { anonymousAudioLimitS: 1, audioRetentionS: 60 },
      { now: () => clock },
    );
    try {
      const anonId = await anonymousId(bounded.url);
      const client = await VoiceClient.open(bounded.url, { anon_session_id: anonId });
      const sessionId = await client.startRecording();
      for (const seq of [1, 2, 3]) {
        client.sendAudio(sessionId, seq);
        expect((await client.next("audio_received")).data.sequence_number).toBe(seq);
      }
      client.sendAudio(sessionId, 4);
      expect((await client.next("error")).data).toEqual({
        code: "AUDIO_QUOTA_EXCEEDED",
        message:
          "Limite d’audio atteinte : une session anonyme conserve au plus 1 s d’audio. " +
          "Connectez-vous pour dicter davantage.",
      });
      // A repeat of a chunk it holds is no new audio, and what it kept is transcribed.
      client.sendAudio(sessionId, 2);
      expect((await client.next("audio_received")).data.sequence_number).toBe(3);
      client.send({ type: "start_transcription", recording_session_id: sessionId });
      await client.next("transcription_completed");
      expect(bounded.ctx.recordings.audio(sessionId).frames).toBe(3);
      // Another recording of the session counts what the first keeps.
      const next = await client.startRecording();
      client.sendAudio(next, 1);
      expect((await client.next("error")).data.code).toBe("AUDIO_QUOTA_EXCEEDED");

      const user = await createUser(bounded.url);
      const signedIn = await VoiceClient.open(bounded.url, { token: user.access_token });
      const own = await signedIn.startRecording();
      for (const seq of [1, 2, 3, 4, 5]) signedIn.sendAudio(own, seq);
      await expect.poll(() => bounded.ctx.recordings.audio(own).frames).toBe(5);
      expect(signedIn.pending().map((m) => m.type)).not.toContain("error");

      // Once its audio has passed its retention, the session may record again.
      clock += 61_000;
      const later = await client.startRecording();
      client.sendAudio(later, 1);
      expect((await client.next("audio_received")).data.sequence_number).toBe(1);
      client.close();
      signedIn.close();
    } finally {
      await bounded.stop();
    }
  });
});
