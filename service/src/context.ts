import type { IncomingMessage } from "node:http";
import type { WebSocket } from "ws";
import type { AccountStore } from "./accounts/store.js";
import type { Principal } from "./auth/principal.js";
import type { SessionService } from "./auth/sessions.js";
import type { ServiceConfig } from "./config.js";
import type { Db, Migration } from "./db.js";
import type { Route } from "./http/router.js";
import type { Logger } from "./log.js";
import type { TestControls } from "./testing/controls.js";
import type { AssistantEngine } from "./ai/engine.js";
import type { TitleEngine } from "./ai/titles.js";
import type { EventHub } from "./sync/hub.js";
import type { RecognitionEngine } from "./voice/engine.js";
import type { RecordingStore } from "./voice/recordings.js";
import type { Transcriber } from "./voice/transcriber.js";

/** What every family of the service is given. */
export interface ServiceContext {
  config: ServiceConfig;
  log: Logger;
  db: Db;
  accounts: AccountStore;
  sessions: SessionService;
  recordings: RecordingStore;
  engine: RecognitionEngine;
  /** The AI behind the assistant's restructure and edits. */
  assistant: AssistantEngine;
  /** What titles documents through the chat endpoints. */
  titles: TitleEngine;
  /** Runs transcriptions of kept audio, one per recording session at a time. */
  transcriber: Transcriber;
  /** Signs the audio links of the history (an audio element cannot send the bearer token). */
  audioLinkKey: Buffer;
  /** The accounts' data sockets. */
  events: EventHub;
  /** Present only in test mode. */
  controls: TestControls | null;
  now: () => number;
}

export interface SocketCaller {
  principal: Principal;
  query: URLSearchParams;
  request: IncomingMessage;
}

export interface SocketEndpoint {
  path: string;
  /** Name under which test controls know the connection attempt, e.g. "ws.voice.connect". */
  operation: string;
  /** Who may open it; "any" (anonymous sessions too) by default. */
  auth?: "user" | "any";
  accept(socket: WebSocket, caller: SocketCaller): void;
  /** Closes every live socket of the endpoint when the service stops. */
  closeAll(): void;
}

/**
 * One family of the service's API: its schema steps, its routes and its sockets. Families are
 * independent modules listed in families/index.ts.
 */
export interface Family {
  name: string;
  migrations: Migration[];
  routes?(ctx: ServiceContext): Route[];
  sockets?(ctx: ServiceContext): SocketEndpoint[];
}
