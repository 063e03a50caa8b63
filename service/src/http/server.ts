import type { IncomingMessage, ServerResponse } from "node:http";
import type { SessionService } from "../auth/sessions.js";
import { bearerOf } from "../auth/sessions.js";
import type { Logger } from "../log.js";
import type { Fault, TestControls } from "../testing/controls.js";
import { ERROR_TEXTS, HttpError } from "./errors.js";
import { MAX_JSON_DEPTH, parseBoundedJson } from "./json.js";
import type { ApiResult, Router } from "./router.js";

const MAX_BODY_BYTES = 1024 * 1024;
/** A page of another site may send these without asking first: its Origin is checked. */
const CHANGING_METHODS = new Set(["POST", "PUT", "PATCH", "DELETE"]);
const ALLOWED_HEADERS = "Content-Type, Authorization, x-anonymous-session-id";
const ALLOWED_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS";

export interface HandlerDeps {
  router: Router;
  sessions: SessionService;
  controls: TestControls | null;
  log: Logger;
  allowedOrigins: string[];
}

/** Whether a page of this origin may call the API: exact entries, or "scheme://host:*". */
export function originAllowed(origin: string, allowed: string[]): boolean {
  return allowed.some((entry) => {
    if (!entry.endsWith(":*")) return entry === origin;
    const prefix = entry.slice(0, -1);
    return origin.startsWith(prefix) && /^\d+$/.test(origin.slice(prefix.length));
  });
}

/**
 * Whether a request may come from the page that sent it: a request without Origin (a native
 * client) may; otherwise exactly one allowed origin. "null", two origins in one header or two
 * headers are refused.
 */
export function pageOriginAllowed(req: IncomingMessage, allowed: string[]): boolean {
  const origins = req.headersDistinct.origin;
  return !origins || (origins.length === 1 && originAllowed(origins[0]!, allowed));
}

/**
 * Bodies are JSON only: "application/json" or a "+json" type, with any parameters. A form or
 * a text/plain body, which another site's page may send without asking first, is refused.
 */
function isJsonContentType(header: string | undefined): boolean {
  const type = (header ?? "").split(";")[0]!.trim().toLowerCase();
  return type === "application/json" || /^[a-z0-9!#$&^_.+-]+\/[a-z0-9!#$&^_.+-]+\+json$/.test(type);
}

/** The JSON body of a request, undefined without one. */
function bodyOf(text: string, contentType: string | undefined): unknown {
  if (text.trim() === "") return undefined;
  if (!isJsonContentType(contentType)) throw HttpError.of(415, "UNSUPPORTED_MEDIA_TYPE");
  const parsed = parseBoundedJson(text);
  if (parsed.ok) return parsed.value;
  throw parsed.reason === "too-deep"
    ? HttpError.of(400, "JSON_TOO_DEEP", `${MAX_JSON_DEPTH} niveaux`)
    : HttpError.of(400, "INVALID_JSON");
}

/** The target of a request; a target that is no URL (the request line is the client's) is null. */
export function requestUrl(target: string | undefined): URL | null {
  try {
    return new URL(target ?? "/", "http://localhost");
  } catch {
    return null;
  }
}

function send(res: ServerResponse, status: number, body: unknown, contentType?: string): void {
  if (body === undefined || body === null) {
    res.writeHead(status).end();
  } else if (Buffer.isBuffer(body)) {
    res
      .writeHead(status, {
        "Content-Type": contentType ?? "application/octet-stream",
        "Content-Length": body.length,
        "Cache-Control": "no-store",
      })
      .end(body);
  } else if (typeof body === "string") {
    res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8" }).end(body);
  } else {
    // Serialised before the head goes out, so that a body too deep to serialise still gets
    // an answer from the caller's error path.
    const text = JSON.stringify(body);
    res.writeHead(status, { "Content-Type": "application/json; charset=utf-8" }).end(text);
  }
}

function readBody(req: IncomingMessage): Promise<string> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    // An oversized body is drained, not kept, so that the client still reads the 413.
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) chunks.push(chunk);
      else chunks.length = 0;
    });
    req.on("end", () => {
      if (size > MAX_BODY_BYTES) reject(HttpError.of(413, "BODY_TOO_LARGE"));
      else resolve(Buffer.concat(chunks).toString("utf8"));
    });
    // The client went away mid-body: its request, not the service, failed.
    req.on("error", () => reject(HttpError.of(400, "BODY_INCOMPLETE")));
  });
}

function authKind(req: IncomingMessage): "bearer" | "anonymous" | "none" {
  if (req.headers.authorization) return "bearer";
  return req.headers["x-anonymous-session-id"] ? "anonymous" : "none";
}

export function createRequestHandler(deps: HandlerDeps) {
  const { router, sessions, controls, log } = deps;

  /** Answers one request; `seen.operation` names the route as soon as it is known. */
  async function answer(
    req: IncomingMessage,
    path: string,
    url: URL,
    seen: { operation: string },
  ): Promise<ApiResult> {
    const method = req.method ?? "GET";
    const match = router.match(method, path);
    if (match.kind === "none") throw HttpError.of(404, "NOT_FOUND");
    if (match.kind === "wrong-method") throw HttpError.of(405, "METHOD_NOT_ALLOWED");
    const { route, params } = match;
    seen.operation = route.operation;
    // Before anything else, credentials included: a page of another site must not change
    // anything with what its browser holds.
    if (CHANGING_METHODS.has(method) && !pageOriginAllowed(req, deps.allowedOrigins)) {
      throw HttpError.of(403, "ORIGIN_FORBIDDEN");
    }
    const fault: Fault | null = controls ? await controls.before(route.operation) : null;
    if (fault) return { status: fault.status, body: fault.body };

    const body =
      method === "GET" ? undefined : bodyOf(await readBody(req), req.headers["content-type"]);
    let principal = null;
    if (route.auth !== "none") {
      const anonHeader = req.headers["x-anonymous-session-id"];
      principal = sessions.resolve(
        route.auth,
        bearerOf(req.headers.authorization),
        typeof anonHeader === "string" ? anonHeader.trim() : undefined,
      );
    }
    return route.handle({
      method,
      path,
      params,
      query: url.searchParams,
      headers: req.headers,
      body,
      principal,
    });
  }

  return async (req: IncomingMessage, res: ServerResponse): Promise<void> => {
    const started = Date.now();
    const origin = req.headers.origin;
    if (origin && originAllowed(origin, deps.allowedOrigins)) {
      res.setHeader("Access-Control-Allow-Origin", origin);
      res.setHeader("Access-Control-Allow-Credentials", "true");
      res.setHeader("Vary", "Origin");
    }
    if (req.method === "OPTIONS") {
      res.setHeader("Access-Control-Allow-Methods", ALLOWED_METHODS);
      res.setHeader("Access-Control-Allow-Headers", ALLOWED_HEADERS);
      res.setHeader("Access-Control-Max-Age", "600");
      res.writeHead(204).end();
      return;
    }
    const url = requestUrl(req.url);
    if (!url) {
      send(res, 400, HttpError.of(400, "INVALID_TARGET").body());
      return;
    }
    // The query is never logged: it may carry a credential (the sockets take theirs there).
    const path = url.pathname;
    const seen = { operation: "unknown" };
    let status: number;
    try {
      const result = await answer(req, path, url, seen);
      status = result.status ?? (result.body === undefined || result.body === null ? 204 : 200);
      if (result.location) {
        res.writeHead(status, { Location: result.location, "Cache-Control": "no-store" }).end();
      } else {
        send(res, status, result.body, result.contentType);
      }
    } catch (err) {
      const error =
        err instanceof HttpError ? err : new HttpError(500, "INTERNAL", ERROR_TEXTS.INTERNAL);
      if (!(err instanceof HttpError)) log.error(`${req.method} ${path}: ${(err as Error).name}`);
      status = error.status;
      if (!res.headersSent) send(res, status, error.body());
    }
    const { operation } = seen;
    if (operation !== "test") {
      log.info(`${req.method} ${path} ${status} ${Date.now() - started} ms`);
      controls?.record({
        operation,
        method: req.method ?? "GET",
        path,
        auth: authKind(req),
        status,
        at: started,
      });
    }
  };
}
