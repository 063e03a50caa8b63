import { randomUUID } from "node:crypto";
import type { ServiceContext } from "../context.js";
import { HttpError } from "../http/errors.js";
import {
  bodyObject,
  isObject,
  optionalInteger,
  optionalText,
  requireText,
  type JsonObject,
} from "../http/fields.js";
import type { Route } from "../http/router.js";
import { listFeedbackReports } from "../families/feedback.js";
import { HistoryStore } from "../voice/history.js";
import { RECORD_KINDS, type RecordKind } from "../voice/recordings.js";
import type { LocatedEdit } from "../ai/engine.js";
import { AI_OPERATIONS, isAllowedCloseCode, type TestControls } from "./controls.js";

const MAX_DELAY_MS = 10 * 60_000;
const TEST_FORMAT = { sampleRate: 16_000, channels: 1, bitDepth: 16 };
const FRAME_SAMPLES = 4096;

/** A quiet 440 Hz tone, so that a played record is heard as one. */
function toneSamples(count: number): Buffer {
  const pcm = Buffer.alloc(count * 2);
  for (let i = 0; i < count; i++) {
    pcm.writeInt16LE(Math.round(3000 * Math.sin((2 * Math.PI * 440 * i) / 16_000)), i * 2);
  }
  return pcm;
}

function times(body: JsonObject): number | null {
  if (body.times === null) return null;
  return optionalInteger(body, "times", 1, 1_000_000) ?? 1;
}

function textList(body: JsonObject, field: string): string[] {
  const value = body[field];
  if (value === undefined) return [];
  if (!Array.isArray(value) || value.some((v) => typeof v !== "string")) {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value as string[];
}

/** Edits in their wire form; a missing member is empty. */
function wireEdits(body: JsonObject): LocatedEdit[] {
  const value = body.edits;
  if (!Array.isArray(value) || !value.every(isObject)) {
    throw HttpError.of(422, "MISSING_FIELD", "edits");
  }
  return value.map((edit) => ({
    anchor_before: optionalText(edit, "anchor_before") ?? "",
    old_text: optionalText(edit, "old_text") ?? "",
    new_text: optionalText(edit, "new_text") ?? "",
  }));
}

function optionalObject(body: JsonObject, field: string): JsonObject | undefined {
  const value = body[field];
  if (value === undefined || value === null) return undefined;
  if (value === true) return {};
  if (!isObject(value)) throw HttpError.of(422, "MISSING_FIELD", field);
  return value;
}

/** The controls of test mode, under /__test/. A normal run registers none of these. */
export function testRoutes(ctx: ServiceContext, controls: TestControls): Route[] {
  const route = (method: Route["method"], path: string, handle: Route["handle"]): Route => ({
    method,
    path: `/__test${path}`,
    operation: "test",
    auth: "none",
    handle,
  });

  return [
    route("POST", "/reset", () => {
      controls.reset();
      return {};
    }),

    // A signed-in account with its token pair, as a login through the account portal would give.
    route("POST", "/users", ({ body }) => {
      const b = bodyObject(body);
      const email = optionalText(b, "email") ?? `praticien-${randomUUID()}@example.test`;
      if (ctx.accounts.userByEmail(email)) throw new HttpError(409, "CONFLICT", "e-mail déjà pris");
      const workspaceSpecs = b.workspaces === undefined ? [{ type: "personal" }] : b.workspaces;
      if (!Array.isArray(workspaceSpecs) || !workspaceSpecs.every(isObject)) {
        throw HttpError.of(422, "MISSING_FIELD", "workspaces");
      }
      // Every field is checked before the account exists: a refused call leaves nothing behind.
      // The token's workspace: the one named by index, else none.
      const index = optionalInteger(b, "token_workspace", 0, workspaceSpecs.length - 1);
      const scope = b.scope === null ? null : (optionalText(b, "scope") ?? "orvane");
      const ttl = b.access_ttl_s;
      if (ttl !== undefined && (typeof ttl !== "number" || !Number.isInteger(ttl))) {
        throw HttpError.of(422, "MISSING_FIELD", "access_ttl_s");
      }
      const { user, workspaces } = ctx.accounts.createUser({
        email,
        firstName: optionalText(b, "first_name"),
        lastName: optionalText(b, "last_name"),
        avatarUrl: optionalText(b, "avatar_url"),
        workspaces: workspaceSpecs.map((w, i) => ({
          name: optionalText(w, "name") ?? `Espace ${i + 1}`,
          type: optionalText(w, "workspace_type") ?? "team",
        })),
      });
      const pair = ctx.sessions.signIn(
        user,
        index === undefined ? null : (workspaces[index]?.id ?? null),
        scope,
        ttl as number | undefined,
      );
      return {
        body: {
          user_id: user.id,
          email: user.email,
          professional_id: user.professional_id,
          workspaces,
          ...pair,
        },
      };
    }),

    // Another device of an existing account signs in: a token pair of its own.
    route("POST", "/users/:id/sign-in", ({ params }) => {
      const user = ctx.accounts.userById(params.id ?? "");
      if (!user) throw HttpError.of(404, "NOT_FOUND", "user_id");
      return { body: { user_id: user.id, ...ctx.sessions.signIn(user, null, "orvane") } };
    }),

    // The account the portal's next logins sign in, created at its first login when missing.
    route("POST", "/portal-account", ({ body }) => {
      controls.portalEmail = requireText(bodyObject(body), "email");
      return {};
    }),

    route("POST", "/faults", ({ body }) => {
      const b = bodyObject(body);
      const status = optionalInteger(b, "status", 100, 599);
      if (status === undefined) throw HttpError.of(422, "MISSING_FIELD", "status");
      controls.addFault(requireText(b, "operation"), times(b), { status, body: b.body ?? null });
      return {};
    }),

    route("POST", "/delays", ({ body }) => {
      const b = bodyObject(body);
      const delayMs = optionalInteger(b, "delay_ms", 0, MAX_DELAY_MS);
      if (delayMs === undefined) throw HttpError.of(422, "MISSING_FIELD", "delay_ms");
      controls.addDelay(requireText(b, "operation"), times(b), delayMs);
      return {};
    }),

    // The assistant's next answers; failures and delays go through /faults and /delays.
    route("POST", "/ai-answers", ({ body }) => {
      const b = bodyObject(body);
      const operation = b.operation;
      if (
        typeof operation !== "string" ||
        !(AI_OPERATIONS as readonly string[]).includes(operation)
      ) {
        throw HttpError.of(422, "MISSING_FIELD", "operation");
      }
      const remaining = optionalInteger(b, "times", 1, 1_000_000) ?? 1;
      if (operation === "ai.restructure") {
        const text = optionalText(b, "text");
        if (text === undefined) throw HttpError.of(422, "MISSING_FIELD", "text");
        controls.addAiAnswer({ operation, text, remaining });
      } else {
        controls.addAiAnswer({ operation: "ai.edits", edits: wireEdits(b), remaining });
      }
      return {};
    }),

    // Partial texts for the next recording, while its audio arrives (voice confirmation).
    route("POST", "/live-partials", ({ body }) => {
      const b = bodyObject(body);
      if (b.partials === undefined) throw HttpError.of(422, "MISSING_FIELD", "partials");
      const partials = textList(b, "partials");
      controls.setLivePartials(partials, optionalInteger(b, "after_frames", 1, 1_000_000) ?? 1);
      return {};
    }),

    route("POST", "/sockets/close", ({ body }) => {
      const b = bodyObject(body);
      const code = optionalInteger(b, "code", 1000, 4999) ?? 1006;
      if (!isAllowedCloseCode(code)) throw HttpError.of(422, "MISSING_FIELD", "code");
      const closed = controls.orderClose({
        code,
        reason: optionalText(b, "reason") ?? "",
        onMessage: optionalText(b, "on_message"),
        after: optionalInteger(b, "after", 0, 1_000_000) ?? 0,
        sessionId: optionalText(b, "session_id"),
      });
      return { body: { closed } };
    }),

    route("GET", "/data-sockets", ({ query }) => {
      const owner = `u:${query.get("user_id") ?? ""}`;
      return { body: { open: ctx.events.open(owner), opened: ctx.events.opened(owner) } };
    }),

    route("POST", "/data-sockets/close", ({ body }) => {
      const b = bodyObject(body);
      const code = optionalInteger(b, "code", 1000, 4999) ?? 1006;
      if (!isAllowedCloseCode(code)) throw HttpError.of(422, "MISSING_FIELD", "code");
      const owner = `u:${requireText(b, "user_id")}`;
      return { body: { closed: ctx.events.close(owner, code, optionalText(b, "reason") ?? "") } };
    }),

    // A frame exactly as given (a text as it is, anything else as JSON): malformed ones included.
    // `frames` sends several in order at once, as a burst.
    route("POST", "/data-sockets/push", ({ body }) => {
      const b = bodyObject(body);
      const frames = Array.isArray(b.frames) ? b.frames : b.frame === undefined ? null : [b.frame];
      if (!frames) throw HttpError.of(422, "MISSING_FIELD", "frame");
      const owner = `u:${requireText(b, "user_id")}`;
      let sent = 0;
      for (const frame of frames) {
        sent += ctx.events.send(owner, typeof frame === "string" ? frame : JSON.stringify(frame));
      }
      return { body: { sent } };
    }),

    route("POST", "/acks", ({ body }) => {
      const b = bodyObject(body);
      if (typeof b.withhold !== "boolean") throw HttpError.of(422, "MISSING_FIELD", "withhold");
      controls.holdAcks(b.withhold, optionalInteger(b, "count", 1, 1_000_000) ?? null);
      return {};
    }),

    route("POST", "/transcripts", ({ body }) => {
      const b = bodyObject(body);
      const fail = optionalObject(b, "fail");
      const abort = optionalObject(b, "abort");
      controls.addScript({
        sessionId: optionalText(b, "session_id"),
        text: optionalText(b, "text"),
        rawText: optionalText(b, "raw_text"),
        partials: textList(b, "partials"),
        fail: fail && {
          errorMessage: optionalText(fail, "error_message"),
          partialText: optionalText(fail, "partial_text"),
        },
        abort: abort && { partialText: optionalText(abort, "partial_text") },
        delayMs: optionalInteger(b, "delay_ms", 0, MAX_DELAY_MS) ?? 0,
      });
      return {};
    }),

    // Payloads relayed in the rooms since the last reset, counted by `kind`.
    route("GET", "/relays", () => ({ body: { relays: controls.relays() } })),

    route("GET", "/requests", ({ query }) => ({
      body: { requests: controls.requests(query.get("operation") ?? undefined) },
    })),

    route("GET", "/recordings", () => ({
      body: {
        recordings: ctx.recordings.list().map((s) => ({
          session_id: s.id,
          owner_kind: s.owner.startsWith("u:") ? "user" : "anonymous",
          device: s.device,
          status: s.status,
          acked_through: s.ackedThrough,
          audio_purged: s.audioPurged,
        })),
      },
    })),

    route("GET", "/recordings/:id/frames", ({ params }) => {
      const id = params.id ?? "";
      if (!ctx.recordings.get(id)) throw HttpError.of(404, "NOT_FOUND");
      return {
        body: { frames: ctx.recordings.receipts(id), stored: ctx.recordings.stored(id) },
      };
    }),

    route("GET", "/recordings/:id/record", ({ params }) => {
      const record = ctx.recordings.recordOfSession(params.id ?? "");
      if (!record) throw HttpError.of(404, "NOT_FOUND");
      return { body: record };
    }),

    // A history record as if dictated `age_s` ago, with `audio_s` seconds of kept audio.
    route("POST", "/history-records", ({ body }) => {
      const b = bodyObject(body);
      const userId = requireText(b, "user_id");
      if (!ctx.accounts.userById(userId)) throw HttpError.of(404, "NOT_FOUND");
      const mode = optionalText(b, "mode") ?? "voice_dictation";
      if (!(RECORD_KINDS as readonly string[]).includes(mode)) {
        throw HttpError.of(422, "MISSING_FIELD", "mode");
      }
      const status = optionalText(b, "status") ?? "success";
      if (!["success", "failed", "transcribing"].includes(status)) {
        throw HttpError.of(422, "MISSING_FIELD", "status");
      }
      const ageS = optionalInteger(b, "age_s", 0, 10 * 365 * 86_400) ?? 0;
      const audioS = optionalInteger(b, "audio_s", 0, 600) ?? 0;
      const createdAt = ctx.now() - ageS * 1000;
      const session = ctx.recordings.create(`u:${userId}`, "desktop", null, TEST_FORMAT, createdAt);
      const samples = audioS * TEST_FORMAT.sampleRate;
      for (let seq = 1; (seq - 1) * FRAME_SAMPLES < samples; seq++) {
        const count = Math.min(FRAME_SAMPLES, samples - (seq - 1) * FRAME_SAMPLES);
        ctx.recordings.addFrame(session.id, seq, toneSamples(count), null);
      }
      ctx.recordings.stop(session.id);
      const id = randomUUID();
      new HistoryStore(ctx.db).insert({
        id,
        owner: session.owner,
        recording_session_id: session.id,
        mode: mode as RecordKind,
        status: status as "success" | "failed" | "transcribing",
        raw_transcript: optionalText(b, "raw_transcript") ?? "",
        final_text: optionalText(b, "final_text") ?? "",
        language: "fr",
        source_device: "desktop",
        duration_ms: audioS * 1000,
        created_at: createdAt,
        audio_expires_at: session.audioExpiresAt,
        document_id: optionalText(b, "document_id") ?? null,
      });
      ctx.recordings.purgeExpiredAudio();
      return { body: { id } };
    }),

    route("GET", "/anonymous-sessions", () => ({
      body: { sessions: ctx.accounts.listAnonymousSessions() },
    })),

    route("GET", "/feedback-reports", () => ({ body: { reports: listFeedbackReports(ctx.db) } })),
  ];
}
