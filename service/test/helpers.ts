import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll } from "vitest";
import { WebSocket, type ClientOptions } from "ws";
import { readServiceConfig, type ServiceConfig } from "../src/config.js";
import { startService, type RunningService, type ServiceOptions } from "../src/service.js";
import { wavFile } from "../src/voice/wav.js";
import type { TestUser } from "../testing/launch.js";

export type { TestUser };

export interface TestService extends RunningService {
  dataDir: string;
  stop(): Promise<void>;
}

/** The service in this process, on a free port with a fresh data directory. */
export async function startTestService(
  overrides: Partial<ServiceConfig> = {},
  options: ServiceOptions = {},
): Promise<TestService> {
  const dataDir = mkdtempSync(join(tmpdir(), "orvane-service-test-"));
  const config = {
    ...readServiceConfig({ ORVANE_SERVICE_PORT: "0", ORVANE_SERVICE_DATA_DIR: dataDir }),
    testMode: true,
    logLevel: "error" as const,
    ...overrides,
  };
  const service = await startService(config, options);
  return {
    ...service,
    dataDir,
    async stop() {
      await service.close();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

export interface Answer {
  status: number;
  text: string;
  json: any; // eslint-disable-line @typescript-eslint/no-explicit-any
}

export function http(base: string) {
  async function call(
    method: string,
    path: string,
    body?: unknown,
    headers: Record<string, string> = {},
  ) {
    const res = await fetch(base + path, {
      method,
      headers: { "Content-Type": "application/json", ...headers },
      body: body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body),
    });
    const text = await res.text();
    let json: unknown;
    try {
      json = text ? JSON.parse(text) : undefined;
    } catch {
      json = undefined;
    }
    return { status: res.status, text, json } as Answer;
  }
  return {
    call,
    get: (path: string, headers?: Record<string, string>) => call("GET", path, undefined, headers),
    post: (path: string, body?: unknown, headers?: Record<string, string>) =>
      call("POST", path, body ?? {}, headers),
    bearer: (token: string) => ({ Authorization: `Bearer ${token}` }),
  };
}

export async function createUser(base: string, spec: object = {}): Promise<TestUser> {
  const answer = await http(base).post("/__test/users", spec);
  if (answer.status !== 200) throw new Error(`user not created: ${answer.text}`);
  return answer.json as TestUser;
}

export async function anonymousId(base: string): Promise<string> {
  return (await http(base).post("/auth/sessions/anonymous")).json.anon_id as string;
}

export function claimsOf(token: string): Record<string, unknown> {
  return JSON.parse(Buffer.from(token.split(".")[1]!, "base64url").toString("utf8"));
}

/** A WAV chunk of 16 kHz mono 16-bit PCM holding `samples` samples of one constant value. */
export function wavChunk(samples: number, value = 1000, format = { rate: 16_000, channels: 1 }) {
  const data = Buffer.alloc(samples * 2 * format.channels);
  for (let i = 0; i < samples * format.channels; i++) data.writeInt16LE(value, i * 2);
  return wavFile(data, format.rate, format.channels);
}

export interface ServerMessage {
  type: string;
  data: Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
}

/** Options of a test socket; a header given as a list goes out as that many header lines. */
export type SocketOptions = Omit<ClientOptions, "headers"> & {
  headers?: Record<string, string | string[]>;
};

function voiceUrl(base: string, query: Record<string, string>): string {
  return `${base.replace(/^http/, "ws")}/ws/voice-recognition?${new URLSearchParams(query)}`;
}

/** A dictation socket that keeps every message and waits for the next one of a type. */
export class VoiceClient {
  private readonly inbox: ServerMessage[] = [];
  private waiters: { type: string; resolve: (m: ServerMessage) => void }[] = [];
  closed: Promise<{ code: number }>;

  private constructor(readonly ws: WebSocket) {
    ws.on("message", (raw) => {
      const message = JSON.parse(raw.toString()) as ServerMessage;
      const waiter = this.waiters.find((w) => w.type === message.type);
      if (waiter) {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        waiter.resolve(message);
      } else {
        this.inbox.push(message);
      }
    });
    this.closed = new Promise((resolve) => ws.on("close", (code) => resolve({ code })));
  }

  static async open(
    base: string,
    query: Record<string, string>,
    options: SocketOptions = {},
  ): Promise<VoiceClient> {
    const ws = new WebSocket(voiceUrl(base, query), options as ClientOptions);
    const client = new VoiceClient(ws);
    await new Promise<void>((resolve, reject) => {
      ws.once("open", () => resolve());
      ws.once("error", reject);
    });
    await client.next("connection_established");
    return client;
  }

  /** The status with which the service refuses to open a socket. */
  static refusal(
    base: string,
    query: Record<string, string>,
    options: SocketOptions = {},
  ): Promise<number> {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(voiceUrl(base, query), options as ClientOptions);
      ws.on("error", () => {}); // the refusal itself, reported below
      ws.once("unexpected-response", (_req, res) => {
        resolve(res.statusCode ?? 0);
        ws.terminate();
      });
      ws.once("open", () => reject(new Error("socket opened")));
    });
  }

  send(message: object | string): void {
    this.ws.send(typeof message === "string" ? message : JSON.stringify(message));
  }

  next(type: string, timeoutMs = 10_000): Promise<ServerMessage> {
    const index = this.inbox.findIndex((m) => m.type === type);
    if (index >= 0) return Promise.resolve(this.inbox.splice(index, 1)[0]!);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`no ${type} within ${timeoutMs} ms`)),
        timeoutMs,
      );
      this.waiters.push({
        type,
        resolve: (m) => {
          clearTimeout(timer);
          resolve(m);
        },
      });
    });
  }

  /** Messages received and not yet taken by `next`. */
  pending(): ServerMessage[] {
    return [...this.inbox];
  }

  async startRecording(): Promise<string> {
    this.send({
      type: "start_recording",
      data: { format: "wav", sample_rate: 16000, channels: 1, bit_depth: 16 },
    });
    return (await this.next("recording_started")).data.session_id as string;
  }

  sendAudio(sessionId: string, seq: number, wav = wavChunk(4096)): void {
    this.send({
      type: "send_audio",
      session_id: sessionId,
      sequence_number: seq,
      timestamp_ms: Date.now(),
      audio_data: wav.toString("base64"),
    });
  }

  close(): void {
    this.ws.close(1000);
  }
}

/**
 * One service for the tests of a file: started before them, reset after each (sockets the test
 * opened through `voice` are closed), stopped at the end.
 */
export function useTestService() {
  let service: TestService | undefined;
  const clients: VoiceClient[] = [];
  beforeAll(async () => {
    service = await startTestService();
  });
  afterEach(async () => {
    for (const client of clients.splice(0)) client.close();
    await http(service!.url).post("/__test/reset");
  });
  afterAll(() => service?.stop());
  return {
    get service() {
      return service!;
    },
    get url() {
      return service!.url;
    },
    get api() {
      return http(service!.url);
    },
    /** A dictation socket of a new anonymous session. */
    async voice(query: Record<string, string> = { device: "desktop" }) {
      const anonId = await anonymousId(service!.url);
      const client = await VoiceClient.open(service!.url, { ...query, anon_session_id: anonId });
      clients.push(client);
      return { client, anonId };
    },
    track(client: VoiceClient) {
      clients.push(client);
      return client;
    },
  };
}
