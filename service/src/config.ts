import { homedir } from "node:os";
import { join, resolve } from "node:path";

export interface ServiceConfig {
  /** 0 asks the system for any free port. */
  port: number;
  dataDir: string;
  /** Test controls under /__test/ exist only in this mode. */
  testMode: boolean;
  logLevel: LogLevel;
  /** Origins allowed to call the API from a page (exact, or with ":*" for any port). */
  allowedOrigins: string[];
  accessTokenTtlS: number;
  refreshTokenTtlS: number;
  /**
   * How long a spent refresh token still refreshes: an answer lost on the way (a time-out, a
   * dropped connection) or windows refreshing the same pair at once must not end the session.
   */
  refreshReuseGraceS: number;
  anonymousSessionTtlS: number;
  /** How long the audio of a recording session is kept for later transcriptions. */
  audioRetentionS: number;
  /**
   * How long a transcription may run: past it, it fails and frees its session for another try
   * (the client gives up waiting after 10 minutes and sends the user to retry it).
   */
  transcriptionLimitS: number;
  /** Period of the sockets' heartbeat: a socket that missed the previous ping is terminated. */
  wsPingS: number;
  /** The speech recogniser the user runs; null: the measuring engine answers. */
  recognizer: RecognizerSettings | null;
  /** The chat model the user runs for the assistant and the titles; null: the literal engine. */
  chatModel: ChatModelSettings | null;
  /**
   * Seconds of audio an anonymous session may keep at once (within the retention): anyone may
   * open anonymous sessions, and each would otherwise fill the disk unbounded.
   */
  anonymousAudioLimitS: number;
  /** Conversations (for automatic titles) kept in memory for all callers together. */
  chatLimit: number;
}

/** An API key: it goes into a request header and nowhere else (private, so never printed). */
export class Secret {
  readonly #value: string;
  constructor(value: string) {
    this.#value = value;
  }
  bearer(): Record<string, string> {
    return { Authorization: `Bearer ${this.#value}` };
  }
}

export type RecognizerApi = "whisper-cpp" | "openai";

export interface RecognizerSettings {
  /** The server's root address, without a trailing slash. */
  url: string;
  api: RecognizerApi;
  /** Only the OpenAI form names a model. */
  model: string;
  timeoutMs: number;
  apiKey: Secret | null;
}

export interface ChatModelSettings {
  /** The server's root address, without a trailing slash. */
  url: string;
  model: string;
  timeoutMs: number;
  apiKey: Secret | null;
}

export type LogLevel = "debug" | "info" | "warn" | "error";

export class ConfigError extends Error {
  override name = "ConfigError";
}

const DEFAULT_ORIGINS = ["orvane://localhost", "http://localhost:*", "http://127.0.0.1:*"];

function defaultDataDir(env: NodeJS.ProcessEnv): string {
  const dataHome = env.XDG_DATA_HOME?.trim() || join(homedir(), ".local", "share");
  return join(dataHome, "vantrel-orvane-service");
}

function integer(env: NodeJS.ProcessEnv, name: string, fallback: number, min: number, max: number) {
  const raw = env[name]?.trim();
  if (!raw) return fallback;
  if (!/^\d+$/.test(raw)) throw new ConfigError(`${name} must be a whole number, got "${raw}"`);
  const value = Number(raw);
  if (value < min || value > max) {
    throw new ConfigError(`${name} must lie between ${min} and ${max}, got ${value}`);
  }
  return value;
}

function flag(env: NodeJS.ProcessEnv, name: string): boolean {
  const raw = env[name]?.trim().toLowerCase();
  return raw === "1" || raw === "true" || raw === "yes";
}

function serverUrl(env: NodeJS.ProcessEnv, name: string): string | null {
  const raw = env[name]?.trim();
  if (!raw) return null;
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    throw new ConfigError(`${name} must be an http:// or https:// address, got "${raw}"`);
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") {
    throw new ConfigError(`${name} must be an http:// or https:// address, got "${raw}"`);
  }
  return raw.replace(/\/+$/, "");
}

const secret = (env: NodeJS.ProcessEnv, name: string) => {
  const raw = env[name]?.trim();
  return raw ? new Secret(raw) : null;
};

function readRecognizer(env: NodeJS.ProcessEnv): RecognizerSettings | null {
  const url = serverUrl(env, "ORVANE_SERVICE_RECOGNIZER_URL");
  if (!url) return null;
  const api = env.ORVANE_SERVICE_RECOGNIZER_API?.trim() || "whisper-cpp";
  if (api !== "whisper-cpp" && api !== "openai") {
    throw new ConfigError(
      `ORVANE_SERVICE_RECOGNIZER_API must be whisper-cpp or openai, got "${api}"`,
    );
  }
  return {
    url,
    api,
    model: env.ORVANE_SERVICE_RECOGNIZER_MODEL?.trim() || "whisper-1",
    timeoutMs: integer(env, "ORVANE_SERVICE_RECOGNIZER_TIMEOUT_MS", 300_000, 1, 600_000),
    apiKey: secret(env, "ORVANE_SERVICE_RECOGNIZER_API_KEY"),
  };
}

function readChatModel(env: NodeJS.ProcessEnv): ChatModelSettings | null {
  const url = serverUrl(env, "ORVANE_SERVICE_LLM_URL");
  if (!url) return null;
  const model = env.ORVANE_SERVICE_LLM_MODEL?.trim();
  if (!model) throw new ConfigError("ORVANE_SERVICE_LLM_MODEL must name the model to use");
  return {
    url,
    model,
    timeoutMs: integer(env, "ORVANE_SERVICE_LLM_TIMEOUT_MS", 120_000, 1, 600_000),
    apiKey: secret(env, "ORVANE_SERVICE_LLM_API_KEY"),
  };
}

/** Reads the configuration from the environment; every value has a default for a local run. */
export function readServiceConfig(env: NodeJS.ProcessEnv, argv: string[] = []): ServiceConfig {
  const logLevel = (env.ORVANE_SERVICE_LOG?.trim() || "info") as LogLevel;
  if (!["debug", "info", "warn", "error"].includes(logLevel)) {
    throw new ConfigError(`ORVANE_SERVICE_LOG must be debug, info, warn or error`);
  }
  const origins = env.ORVANE_SERVICE_ALLOWED_ORIGINS?.split(",")
    .map((o) => o.trim())
    .filter(Boolean);
  return {
    port: integer(env, "ORVANE_SERVICE_PORT", 8000, 0, 65535),
    dataDir: resolve(env.ORVANE_SERVICE_DATA_DIR?.trim() || defaultDataDir(env)),
    testMode: argv.includes("--test-mode") || flag(env, "ORVANE_SERVICE_TEST_MODE"),
    logLevel,
    allowedOrigins: origins?.length ? origins : DEFAULT_ORIGINS,
    accessTokenTtlS: integer(env, "ORVANE_SERVICE_ACCESS_TTL_S", 15 * 60, 1, 86_400),
    refreshTokenTtlS: integer(env, "ORVANE_SERVICE_REFRESH_TTL_S", 30 * 86_400, 60, 365 * 86_400),
    refreshReuseGraceS: integer(env, "ORVANE_SERVICE_REFRESH_REUSE_GRACE_S", 60, 0, 600),
    anonymousSessionTtlS: integer(env, "ORVANE_SERVICE_ANON_TTL_S", 30 * 86_400, 60, 365 * 86_400),
    audioRetentionS: integer(env, "ORVANE_SERVICE_AUDIO_RETENTION_S", 86_400, 1, 30 * 86_400),
    transcriptionLimitS: 600,
    wsPingS: integer(env, "ORVANE_SERVICE_WS_PING_S", 30, 1, 3600),
    recognizer: readRecognizer(env),
    chatModel: readChatModel(env),
    anonymousAudioLimitS: integer(
      env,
      "ORVANE_SERVICE_ANON_AUDIO_LIMIT_S",
      4 * 3600,
      1,
      30 * 86_400,
    ),
    chatLimit: integer(env, "ORVANE_SERVICE_CHAT_LIMIT", 10_000, 1, 10_000_000),
  };
}
