import { chmodSync, mkdirSync } from "node:fs";
import { createServer, STATUS_CODES, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { Duplex } from "node:stream";
import { WebSocketServer } from "ws";
import { AccountStore } from "./accounts/store.js";
import { bearerOf, SessionService } from "./auth/sessions.js";
import { loadOrCreateSigningKey, TokenService } from "./auth/tokens.js";
import type { ServiceConfig } from "./config.js";
import type { Family, ServiceContext, SocketEndpoint } from "./context.js";
import { migrate, openDatabase } from "./db.js";
import { FAMILIES } from "./families/index.js";
import { HttpError } from "./http/errors.js";
import { Router } from "./http/router.js";
import { startHeartbeat } from "./http/heartbeat.js";
import { createRequestHandler, pageOriginAllowed, requestUrl } from "./http/server.js";
import { createLogger, type Logger } from "./log.js";
import { EventHub } from "./sync/hub.js";
import { TestControls } from "./testing/controls.js";
import { testRoutes } from "./testing/routes.js";
import { scriptedAssistant, scriptedEngine } from "./testing/scripted-engine.js";
import { chatModelEngine } from "./ai/chat-engine.js";
import { literalAssistantEngine, type AssistantEngine } from "./ai/engine.js";
import { firstWordsTitles, type TitleEngine } from "./ai/titles.js";
import { measuringEngine, type RecognitionEngine } from "./voice/engine.js";
import { recognizerEngine } from "./voice/recognizer.js";
import { deriveAudioLinkKey } from "./voice/audio-links.js";
import { RecordingStore } from "./voice/recordings.js";
import { Transcriber } from "./voice/transcriber.js";

interface Engines {
  recognition: RecognitionEngine;
  assistant: AssistantEngine;
  titles: TitleEngine;
}

/** Where an address is shown, its credentials and path are not. */
const originOf = (url: string) => new URL(url).origin;

/**
 * The engines the settings name: the user's own recogniser and chat model when configured,
 * else the local ones, which never write clinical text.
 */
function chooseEngines(config: ServiceConfig, log: Logger): Engines {
  const { recognizer, chatModel } = config;
  if (recognizer) {
    log.info(`voice: recognition by the ${recognizer.api} server at ${originOf(recognizer.url)}`);
  }
  if (chatModel) log.info(`ai: assistant by the chat model at ${originOf(chatModel.url)}`);
  const model = chatModel && chatModelEngine(chatModel, log);
  return {
    recognition: recognizer ? recognizerEngine(recognizer, log) : measuringEngine,
    assistant: model ?? literalAssistantEngine,
    titles: model ?? firstWordsTitles,
  };
}

export interface RunningService {
  port: number;
  url: string;
  ctx: ServiceContext;
  close(): Promise<void>;
}

export interface ServiceOptions {
  log?: Logger;
  engine?: RecognitionEngine;
  assistant?: AssistantEngine;
  families?: Family[];
  /** The clock of every family; tests move it to reach expiries. */
  now?: () => number;
}

const PURGE_INTERVAL_MS = 60 * 60_000;

function listen(server: Server, port: number, host: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const onError = (err: Error) => reject(err);
    server.once("error", onError);
    server.listen({ port, host }, () => {
      server.off("error", onError);
      resolve((server.address() as AddressInfo).port);
    });
  });
}

/** The data folder holds the signing key and every account's data: its owner's alone. */
function keepToOwner(dataDir: string, log: Logger): void {
  mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  try {
    chmodSync(dataDir, 0o700); // one made before may be open to others
  } catch (err) {
    log.warn(
      `data folder ${dataDir} not limited to its owner (${(err as NodeJS.ErrnoException).code})`,
    );
  }
}

function refuseUpgrade(socket: Duplex, status: number, body: unknown): void {
  const text = typeof body === "string" ? body : JSON.stringify(body ?? "");
  socket.end(
    `HTTP/1.1 ${status} ${STATUS_CODES[status] ?? "Error"}\r\n` +
      `Content-Type: application/json; charset=utf-8\r\nContent-Length: ${Buffer.byteLength(text)}\r\n` +
      `Connection: close\r\n\r\n${text}`,
  );
}

/**
 * Starts the service: the database in the data directory, the families' routes and sockets,
 * and, in test mode, the test controls. Listens on the loopback interface only, IPv4 and IPv6.
 */
export async function startService(
  config: ServiceConfig,
  options: ServiceOptions = {},
): Promise<RunningService> {
  const log = options.log ?? createLogger(config.logLevel);
  keepToOwner(config.dataDir, log);
  const families = options.families ?? FAMILIES;
  const db = openDatabase(config.dataDir);
  migrate(
    db,
    families.flatMap((f) => f.migrations),
  );
  const now = options.now ?? Date.now;
  const accounts = new AccountStore(db, now);
  const signingKey = loadOrCreateSigningKey(config.dataDir);
  const sessions = new SessionService(new TokenService(signingKey, now), accounts, config);
  const controls = config.testMode ? new TestControls() : null;
  const chosen = chooseEngines(config, log);
  const baseEngine = options.engine ?? chosen.recognition;
  const baseAssistant = options.assistant ?? chosen.assistant;
  const recordings = new RecordingStore(db, config.audioRetentionS, now);
  const engine = controls ? scriptedEngine(controls, baseEngine) : baseEngine;
  const ctx: ServiceContext = {
    config,
    log,
    db,
    accounts,
    sessions,
    recordings,
    engine,
    assistant: controls ? scriptedAssistant(controls, baseAssistant) : baseAssistant,
    titles: chosen.titles,
    transcriber: new Transcriber(recordings, engine, log, config),
    audioLinkKey: deriveAudioLinkKey(signingKey),
    controls,
    events: new EventHub(),
    now,
  };

  const router = new Router();
  for (const family of families) router.add(family.routes?.(ctx) ?? []);
  if (controls) router.add(testRoutes(ctx, controls));
  const endpoints: SocketEndpoint[] = families.flatMap((f) => f.sockets?.(ctx) ?? []);
  const wss = new WebSocketServer({ noServer: true, maxPayload: 8 * 1024 * 1024 });
  const stopHeartbeat = startHeartbeat(wss, config.wsPingS, log);

  const handler = createRequestHandler({
    router,
    sessions,
    controls,
    log,
    allowedOrigins: config.allowedOrigins,
  });

  async function upgrade(req: IncomingMessage, socket: Duplex, head: Buffer) {
    socket.on("error", () => socket.destroy());
    // A page of another site must not open a socket with what its browser holds; native
    // clients send no Origin. Checked before anything else, credentials included.
    if (!pageOriginAllowed(req, config.allowedOrigins)) {
      log.info("upgrade refused: page origin not allowed");
      return refuseUpgrade(socket, 403, HttpError.of(403, "ORIGIN_FORBIDDEN").body());
    }
    const url = requestUrl(req.url);
    if (!url) return refuseUpgrade(socket, 400, HttpError.of(400, "INVALID_TARGET").body());
    const endpoint = endpoints.find((e) => e.path === url.pathname);
    if (!endpoint) return refuseUpgrade(socket, 404, HttpError.of(404, "NOT_FOUND").body());
    const fault = controls ? await controls.before(endpoint.operation) : null;
    if (fault) return refuseUpgrade(socket, fault.status, fault.body);
    try {
      const token = url.searchParams.get("token");
      const anonId = url.searchParams.get("anon_session_id");
      const principal = sessions.resolve(
        endpoint.auth ?? "any",
        token ? bearerOf(`Bearer ${token}`) : undefined,
        anonId ?? undefined,
      );
      wss.handleUpgrade(req, socket, head, (ws) => {
        // A bad frame (too large, broken UTF-8...) closes that socket; unheard, it would end the process.
        ws.on("error", (err) =>
          log.warn(
            `${url.pathname}: socket closed on a bad frame (${(err as { code?: string }).code ?? err.name})`,
          ),
        );
        endpoint.accept(ws, { principal, query: url.searchParams, request: req });
      });
    } catch (err) {
      if (!(err instanceof HttpError)) {
        log.error(`upgrade ${url.pathname}: ${(err as Error).name}`);
        return refuseUpgrade(socket, 500, HttpError.of(500, "INTERNAL").body());
      }
      refuseUpgrade(socket, err.status, err.body());
    }
  }

  const servers: Server[] = [];
  const open = () => {
    const server = createServer((req, res) => void handler(req, res));
    // Clients drop idle connections first (fetch after 4 s): a server closing one at the moment a
    // client reuses it fails that request with "other side closed".
    server.keepAliveTimeout = 65_000;
    server.headersTimeout = 66_000;
    server.on("upgrade", (req, socket, head) => {
      // Unheard, a failure here would end the process.
      upgrade(req, socket, head).catch((err: unknown) => {
        log.error(`upgrade: ${(err as Error).name}`);
        refuseUpgrade(socket, 500, HttpError.of(500, "INTERNAL").body());
      });
    });
    servers.push(server);
    return server;
  };
  const port = await listen(open(), config.port, "127.0.0.1");
  try {
    await listen(open(), port, "::1");
  } catch {
    servers.pop(); // no IPv6 loopback on this machine: IPv4 serves alone
  }

  ctx.recordings.failInterruptedRecords();
  ctx.recordings.purgeExpiredAudio();
  const purge = setInterval(() => ctx.recordings.purgeExpiredAudio(), PURGE_INTERVAL_MS);
  purge.unref();

  return {
    port,
    url: `http://localhost:${port}`,
    ctx,
    async close() {
      clearInterval(purge);
      stopHeartbeat();
      controls?.reset();
      for (const endpoint of endpoints) endpoint.closeAll();
      await Promise.all(
        servers.map(
          (s) =>
            new Promise<void>((resolve) => {
              s.close(() => resolve());
              s.closeAllConnections();
            }),
        ),
      );
      wss.close();
      db.close();
    },
  };
}
