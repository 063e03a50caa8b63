import { randomUUID } from "node:crypto";
import { ownerKey } from "../auth/principal.js";
import { userOf } from "../auth/sessions.js";
import type { Family, ServiceContext } from "../context.js";
import { ERROR_TEXTS, HttpError } from "../http/errors.js";
import { bodyObject, optionalText, type JsonObject } from "../http/fields.js";
import type { ApiRequest, Route } from "../http/router.js";
import { checkAudioLink, signedAudioPath } from "../voice/audio-links.js";
import { HISTORY_MIGRATIONS, HistoryStore, type HistoryRow } from "../voice/history.js";
import { RECORD_KINDS, type RecordKind } from "../voice/recordings.js";
import { wavFile } from "../voice/wav.js";
import { documentExists } from "./documents.js";

const BASE = "/api/v1/voice-recognition";
const DEFAULT_LIMIT = 50;
const MAX_LIMIT = 500;
const MAX_IDS = 1000;
const MAX_ID = 200;

/** A record as the client reads it. */
export interface HistoryWire {
  id: string;
  mode: RecordKind;
  raw_transcript: string;
  final_text: string;
  language: string | null;
  source_device: string;
  created_at: string;
  updated_at: string;
  status: string;
  recording_session_id: string;
  duration_ms: number;
  audio_url: string | null;
  audio_expires_at: string | null;
  document_id: string | null;
}

const notFound = () => new HttpError(404, "NOT_FOUND", ERROR_TEXTS.RECORD_NOT_FOUND);
const audioExpired = () => HttpError.of(410, "AUDIO_EXPIRED");

function kindOf(value: unknown, field: string): RecordKind {
  if (typeof value !== "string" || !(RECORD_KINDS as readonly string[]).includes(value)) {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value as RecordKind;
}

function queryInteger(query: URLSearchParams, name: string, min: number, max: number) {
  const raw = query.get(name);
  if (raw === null || raw.trim() === "") return undefined;
  const value = Number(raw);
  if (!/^\d+$/.test(raw.trim()) || value < min || value > max) {
    throw HttpError.of(422, "MISSING_FIELD", name);
  }
  return value;
}

function queryInstant(query: URLSearchParams, name: string): number | undefined {
  const raw = query.get(name)?.trim();
  if (!raw) return undefined;
  const ms = Date.parse(raw);
  if (Number.isNaN(ms)) throw HttpError.of(422, "MISSING_FIELD", name);
  return ms;
}

/** An id from the body: a text of bounded length, or null when `nullable`. */
function idField(b: JsonObject, field: string, nullable: boolean): string | null {
  const value = b[field];
  if (value === null && nullable) return null;
  if (typeof value !== "string" || value.trim() === "" || value.length > MAX_ID) {
    throw HttpError.of(422, "MISSING_FIELD", field);
  }
  return value;
}

class HistoryRoutes {
  private readonly store: HistoryStore;

  constructor(private readonly ctx: ServiceContext) {
    this.store = new HistoryStore(ctx.db);
  }

  private audioKept(row: HistoryRow): boolean {
    return !row.audio_purged && row.has_frames === 1 && row.audio_expires_at > this.ctx.now();
  }

  wire(row: HistoryRow): HistoryWire {
    const kept = this.audioKept(row);
    return {
      id: row.id,
      mode: row.mode,
      raw_transcript: row.raw_transcript,
      final_text: row.final_text,
      language: row.language,
      source_device: row.source_device,
      created_at: new Date(row.created_at).toISOString(),
      updated_at: new Date(row.updated_at).toISOString(),
      status: row.status,
      recording_session_id: row.recording_session_id,
      duration_ms: row.duration_ms,
      audio_url: kept
        ? signedAudioPath(this.ctx.audioLinkKey, row.owner, row.id, row.audio_expires_at)
        : null,
      audio_expires_at: kept ? new Date(row.audio_expires_at).toISOString() : null,
      document_id: row.document_id,
    };
  }

  found(owner: string, id: string | undefined): HistoryRow {
    const row = this.store.get(owner, id ?? "");
    if (!row) throw notFound();
    return row;
  }

  list({ query, principal }: ApiRequest) {
    const owner = ownerKey(userOf(principal));
    const modeText = query.get("mode")?.trim();
    const limit = queryInteger(query, "limit", 1, MAX_LIMIT) ?? DEFAULT_LIMIT;
    const offset = queryInteger(query, "offset", 0, Number.MAX_SAFE_INTEGER) ?? 0;
    const search = query.get("search")?.trim().toLocaleLowerCase("fr") ?? "";
    const rows = this.store
      .list(owner, {
        mode: modeText ? kindOf(modeText, "mode") : undefined,
        fromMs: queryInstant(query, "from"),
        toMs: queryInstant(query, "to"),
      })
      .filter(
        (r) =>
          !search ||
          `${r.final_text}\n${r.raw_transcript}`.toLocaleLowerCase("fr").includes(search),
      );
    return {
      body: {
        records: rows.slice(offset, offset + limit).map((r) => this.wire(r)),
        total: rows.length,
        limit,
        offset,
      },
    };
  }

  update({ params, body, principal }: ApiRequest) {
    const owner = ownerKey(userOf(principal));
    const b = bodyObject(body);
    const finalText = optionalText(b, "final_text");
    const mode = b.mode === undefined || b.mode === null ? undefined : kindOf(b.mode, "mode");
    if (finalText === undefined && mode === undefined) {
      throw HttpError.of(422, "MISSING_FIELD", "final_text");
    }
    const row = this.found(owner, params.id);
    this.store.updateText(
      owner,
      row.id,
      finalText ?? row.final_text,
      mode ?? row.mode,
      this.ctx.now(),
    );
    this.ctx.log.info(`history: record ${row.id} updated`);
    return { body: this.wire(this.found(owner, row.id)) };
  }

  deleteMany({ body, principal }: ApiRequest) {
    const b = bodyObject(body);
    const ids = b.ids;
    if (
      !Array.isArray(ids) ||
      ids.length > MAX_IDS ||
      ids.some((id) => typeof id !== "string" || id.length > MAX_ID)
    ) {
      throw HttpError.of(422, "MISSING_FIELD", "ids");
    }
    const deleted = this.store.delete(ownerKey(userOf(principal)), ids as string[], this.ctx.now());
    this.ctx.log.info(`history: ${deleted} record(s) deleted`);
    return { body: { deleted } };
  }

  /** Answers at once; the record shows "transcribing" until the engine is done. */
  retry({ params, body, principal }: ApiRequest) {
    const owner = ownerKey(userOf(principal));
    const b = bodyObject(body);
    const mode = b.mode === undefined || b.mode === null ? undefined : kindOf(b.mode, "mode");
    const row = this.found(owner, params.id);
    const { recordings, transcriber } = this.ctx;
    const session = recordings.get(row.recording_session_id);
    if (!session || !this.audioKept(row)) throw audioExpired();
    if (transcriber.isRunning(session.id)) throw HttpError.of(409, "TRANSCRIPTION_IN_PROGRESS");
    const audio = recordings.audio(session.id);
    if (audio.frames === 0) throw audioExpired();
    const durationMs = Math.round((audio.pcm.length / 2 / session.format.sampleRate) * 1000);
    const kind = mode ?? row.mode;
    const recordId = recordings.beginRecord(session, kind, null, durationMs);
    transcriber.start(session, kind, audio.pcm, recordId);
    this.ctx.log.info(`history: record ${recordId} transcribed again`);
    return {
      body: {
        id: recordId,
        transcription_session_id: randomUUID(),
        recording_session_id: session.id,
        status: "transcribing",
      },
    };
  }

  link({ params, body, principal }: ApiRequest) {
    const owner = ownerKey(userOf(principal));
    const b = bodyObject(body);
    if (!("document_id" in b)) throw HttpError.of(422, "MISSING_FIELD", "document_id");
    const documentId = idField(b, "document_id", true);
    const onlyIfUnlinked = b.only_if_unlinked ?? false;
    if (typeof onlyIfUnlinked !== "boolean") {
      throw HttpError.of(422, "MISSING_FIELD", "only_if_unlinked");
    }
    const row = this.found(owner, params.id);
    if (documentId !== null && !documentExists(this.ctx.db, owner, documentId)) {
      throw new HttpError(404, "NOT_FOUND", ERROR_TEXTS.DOCUMENT_NOT_FOUND);
    }
    if (row.document_id === documentId) return { body: this.wire(row) };
    if (onlyIfUnlinked && row.document_id !== null) {
      throw new HttpError(409, "CONFLICT", ERROR_TEXTS.RECORD_LINKED_ELSEWHERE);
    }
    this.store.setDocument(owner, row.id, documentId, this.ctx.now());
    this.ctx.log.info(`history: record ${row.id} ${documentId ? "linked" : "unlinked"}`);
    return { body: this.wire(this.found(owner, row.id)) };
  }

  recordings({ params, principal }: ApiRequest) {
    const owner = ownerKey(userOf(principal));
    const documentId = params.id ?? "";
    if (!documentExists(this.ctx.db, owner, documentId)) {
      throw new HttpError(404, "NOT_FOUND", ERROR_TEXTS.DOCUMENT_NOT_FOUND);
    }
    const rows = this.store.list(owner, { documentId });
    return { body: { records: rows.map((r) => this.wire(r)) } };
  }

  /** The signed link is the credential; a foreign, unknown or altered one reads the same. */
  audio({ params, query }: ApiRequest) {
    const row = this.store.getAny(params.id ?? "");
    const check = row
      ? checkAudioLink(this.ctx.audioLinkKey, row.owner, row.id, query, this.ctx.now())
      : "invalid";
    if (!row || check === "invalid") throw HttpError.of(403, "AUDIO_LINK_INVALID");
    if (check === "expired" || !this.audioKept(row)) throw audioExpired();
    const session = this.ctx.recordings.get(row.recording_session_id);
    if (!session) throw audioExpired();
    const { pcm } = this.ctx.recordings.audio(session.id);
    return {
      body: wavFile(pcm, session.format.sampleRate, session.format.channels),
      contentType: "audio/wav",
    };
  }
}

/** The account's dictation records: list, read, edit, delete, retry, audio and document links. */
export const historyFamily: Family = {
  name: "history",
  migrations: HISTORY_MIGRATIONS,
  routes: (ctx) => {
    const h = new HistoryRoutes(ctx);
    const user = (
      method: Route["method"],
      path: string,
      operation: string,
      handle: Route["handle"],
    ): Route => ({ method, path: BASE + path, operation, auth: "user", handle });
    return [
      user("GET", "/history", "history.list", (r) => h.list(r)),
      user("DELETE", "/history", "history.delete", (r) => h.deleteMany(r)),
      user("GET", "/history/:id", "history.get", ({ params, principal }) => ({
        body: h.wire(h.found(ownerKey(userOf(principal)), params.id)),
      })),
      user("PATCH", "/history/:id", "history.update", (r) => h.update(r)),
      user("DELETE", "/history/:id", "history.delete", ({ params, principal }) => {
        const owner = ownerKey(userOf(principal));
        const row = h.found(owner, params.id);
        new HistoryStore(ctx.db).delete(owner, [row.id], ctx.now());
        ctx.log.info(`history: record ${row.id} deleted`);
        return {};
      }),
      user("POST", "/history/:id/retry", "history.retry", (r) => h.retry(r)),
      user("PUT", "/history/:id/document", "history.link", (r) => h.link(r)),
      user("GET", "/documents/:id/recordings", "history.recordings", (r) => h.recordings(r)),
      {
        method: "GET",
        path: `${BASE}/history/:id/audio`,
        operation: "history.audio",
        auth: "none",
        handle: (r) => h.audio(r),
      },
    ];
  },
};
