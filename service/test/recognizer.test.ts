import { inspect } from "node:util";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { readServiceConfig, Secret, type RecognizerSettings } from "../src/config.js";
import { createLogger } from "../src/log.js";
import { recognizerEngine, RECOGNIZER_PROGRESS } from "../src/voice/recognizer.js";
import { TRANSCRIPTION_FAILURES } from "../src/voice/texts.js";
import { readWav } from "../src/voice/wav.js";
import { FakeEngine, type FakeBehaviour } from "../testing/fake-engines.js";
import {
  anonymousId,
  http,
  startTestService,
  VoiceClient,
  wavChunk,
  type TestService,
} from "./helpers.js";

const FORMAT = { sampleRate: 16_000, channels: 1, bitDepth: 16 };
const KEY = "sk-local-0123456789";

let fake: FakeEngine;
const services: TestService[] = [];
const clients: VoiceClient[] = [];
const logged: string[] = [];

beforeAll(async () => {
  fake = await FakeEngine.start();
});
afterEach(() => {
  for (const client of clients.splice(0)) client.close();
  fake.requests.length = 0;
  logged.length = 0;
});
afterAll(async () => {
  await Promise.all(services.map((s) => s.stop()));
  await fake.stop();
});

function settings(overrides: Partial<RecognizerSettings> = {}): RecognizerSettings {
  return {
    url: fake.url,
    api: "whisper-cpp",
    model: "whisper-1",
    timeoutMs: 10_000,
    apiKey: null,
    ...overrides,
  };
}

async function serviceWith(recognizer: RecognizerSettings): Promise<TestService> {
  const service = await startTestService(
    { recognizer },
    { log: createLogger("debug", (line) => logged.push(line)) },
  );
  services.push(service);
  return service;
}

/** A stopped recording of two chunks of different levels on `service`; its PCM. */
async function recorded(service: TestService) {
  const anonId = await anonymousId(service.url);
  const client = await VoiceClient.open(service.url, { anon_session_id: anonId });
  clients.push(client);
  const sessionId = await client.startRecording();
  const chunks = [wavChunk(8000, 1000), wavChunk(4000, -2000)];
  for (const [i, wav] of chunks.entries()) {
    client.sendAudio(sessionId, i + 1, wav);
    await client.next("audio_received");
  }
  client.send({ type: "start_transcription", recording_session_id: sessionId });
  await client.next("transcription_started");
  const pcm = Buffer.concat(chunks.map((wav) => wav.subarray(44)));
  return { client, sessionId, pcm };
}

const recordOf = async (service: TestService, sessionId: string) =>
  (await http(service.url).get(`/__test/recordings/${sessionId}/record`)).json;

describe("recognition by the user's recogniser", () => {
  it.each([
    ["whisper-cpp", "/inference", { language: "fr", response_format: "json" }],
    [
      "openai",
      "/v1/audio/transcriptions",
      { model: "whisper-large-v3", language: "fr", response_format: "json" },
    ],
  ] as const)(
    "the %s form: the whole recording as one 16 kHz mono WAV in French, and its text back",
    async (api, path, fields) => {
      const service = await serviceWith(
        settings({ api, model: "whisper-large-v3", apiKey: new Secret(KEY) }),
      );
      fake.behave({ kind: "answer", body: { text: "  Bonjour docteur, toux sèche.\n" } });
      const { client, sessionId, pcm } = await recorded(service);

      expect((await client.next("transcription_progress")).data.partial_text).toBe(
        RECOGNIZER_PROGRESS,
      );
      expect((await client.next("transcription_completed")).data).toMatchObject({
        full_text: "Bonjour docteur, toux sèche.",
        processed_text: "Bonjour docteur, toux sèche.",
      });
      expect(await recordOf(service, sessionId)).toMatchObject({
        status: "success",
        raw_transcript: "Bonjour docteur, toux sèche.",
      });

      expect(fake.requests).toHaveLength(1);
      const [sent] = fake.requests;
      expect(sent).toMatchObject({ method: "POST", path, fields });
      expect(sent!.headers.authorization).toBe(`Bearer ${KEY}`);
      expect(sent!.file?.type).toBe("audio/wav");
      const wav = readWav(sent!.file!.bytes, FORMAT);
      expect(wav.ok && wav.pcm.equals(pcm)).toBe(true);
      expect(logged.join("\n")).not.toContain(KEY);
    },
  );

  const engineFailure = TRANSCRIPTION_FAILURES.engine;
  const timeout = TRANSCRIPTION_FAILURES.timeout;
  it.each<[string, FakeBehaviour, string, RegExp]>([
    ["a server error", { kind: "answer", status: 500, body: "oups" }, engineFailure, /HTTP 500/],
    ["an answer that is no JSON", { kind: "answer", body: "<html>" }, engineFailure, /not JSON/],
    [
      "an answer without a text",
      { kind: "answer", body: { error: "modèle absent" } },
      engineFailure,
      /without a text/,
    ],
    [
      "an answer past its size bound",
      { kind: "answer", body: { text: "a".repeat(2 * 1024 * 1024) } },
      engineFailure,
      /answer over/,
    ],
    ["a recogniser that closes the connection", { kind: "close" }, engineFailure, /request failed/],
    ["a recogniser that never answers", { kind: "silent" }, timeout, /no answer within 1000 ms/],
    ["an answer whose body never ends", { kind: "slow-body" }, timeout, /no answer within/],
  ])(
    "%s fails the transcription, with nothing invented, and the log says why",
    async (_name, behaviour, message, reason) => {
      // Only the time-outs wait for their limit: the others must not race it on a loaded machine.
      const service = await serviceWith(
        settings({ timeoutMs: message === timeout ? 1000 : 10_000 }),
      );
      fake.behave(behaviour);
      const { client, sessionId } = await recorded(service);
      const failed = await client.next("transcription_failed");
      expect(failed.data.error_message).toBe(message);
      expect(failed.data.partial_text).toBeUndefined();
      expect(await recordOf(service, sessionId)).toMatchObject({
        status: "failed",
        raw_transcript: "",
        final_text: "",
      });
      expect(logged.find((l) => l.includes("recogniser failed"))).toMatch(reason);
    },
  );

  it("an empty text is silence: the transcription ends with no text rather than failing", async () => {
    const service = await serviceWith(settings());
    fake.behave({ kind: "answer", body: { text: " \n " } });
    const { client, sessionId } = await recorded(service);
    expect((await client.next("transcription_completed")).data).toMatchObject({ full_text: "" });
    expect(await recordOf(service, sessionId)).toMatchObject({ raw_transcript: "" });
  });

  it("a recogniser that is down fails the transcription", async () => {
    const gone = await FakeEngine.start();
    await gone.stop();
    const service = await serviceWith(settings({ url: gone.url }));
    const { client } = await recorded(service);
    expect((await client.next("transcription_failed")).data.error_message).toBe(
      TRANSCRIPTION_FAILURES.engine,
    );
    expect(logged.find((l) => l.includes("recogniser failed"))).toMatch(/ECONNREFUSED/);
  });

  it("repeats its progress while the recogniser works, so the client keeps waiting", async () => {
    let release!: () => void;
    fake.behave({
      kind: "answer",
      body: { text: "Fin." },
      after: new Promise<void>((r) => (release = r)),
    });
    const progress: string[] = [];
    const engine = recognizerEngine(settings(), createLogger("error"), 5);
    const result = engine.transcribe(
      { sessionId: "s", mode: "voice_dictation", pcm: Buffer.alloc(320), sampleRate: 16_000 },
      (partial) => {
        progress.push(partial);
        if (progress.length === 3) release();
      },
    );
    expect(await result).toEqual({ rawText: "Fin.", processedText: "Fin." });
    expect(new Set(progress)).toEqual(new Set([RECOGNIZER_PROGRESS]));
  });
});

describe("recogniser settings", () => {
  it("are off by default, and read with their defaults once an address is given", () => {
    expect(readServiceConfig({}).recognizer).toBeNull();
    const config = readServiceConfig({
      ORVANE_SERVICE_RECOGNIZER_URL: "http://127.0.0.1:8080/",
      ORVANE_SERVICE_RECOGNIZER_API_KEY: KEY,
    });
    expect(config.recognizer).toMatchObject({
      url: "http://127.0.0.1:8080",
      api: "whisper-cpp",
      timeoutMs: 300_000,
    });
    expect(JSON.stringify(config)).not.toContain(KEY);
    expect(inspect(config, { depth: 10 })).not.toContain(KEY);
  });

  it.each([
    [{ ORVANE_SERVICE_RECOGNIZER_URL: "127.0.0.1:8080" }, /RECOGNIZER_URL/],
    [{ ORVANE_SERVICE_RECOGNIZER_URL: "ftp://host" }, /RECOGNIZER_URL/],
    [{ ORVANE_SERVICE_RECOGNIZER_URL: "http://h", ORVANE_SERVICE_RECOGNIZER_API: "vosk" }, /API/],
    [
      { ORVANE_SERVICE_RECOGNIZER_URL: "http://h", ORVANE_SERVICE_RECOGNIZER_TIMEOUT_MS: "0" },
      /TIMEOUT_MS/,
    ],
  ])("refuse %j", (env, message) => {
    expect(() => readServiceConfig(env)).toThrow(message);
  });
});
