import { createHash, randomUUID } from "node:crypto";
import type { Db, Migration } from "../db.js";
import type { PcmFormat } from "./wav.js";

export const VOICE_MIGRATIONS: Migration[] = [
  {
    id: "voice-001",
    sql: `
      CREATE TABLE recording_sessions (
        id TEXT PRIMARY KEY,
        owner TEXT NOT NULL,
        device TEXT NOT NULL,
        device_instance TEXT,
        status TEXT NOT NULL CHECK (status IN ('recording', 'stopped')),
        sample_rate INTEGER NOT NULL,
        channels INTEGER NOT NULL,
        bit_depth INTEGER NOT NULL,
        -- highest sequence number up to which every frame has arrived
        acked_through INTEGER NOT NULL DEFAULT 0,
        created_at INTEGER NOT NULL,
        stopped_at INTEGER,
        audio_expires_at INTEGER NOT NULL,
        audio_purged_at INTEGER
      );
      CREATE INDEX recording_sessions_by_expiry ON recording_sessions (audio_expires_at)
        WHERE audio_purged_at IS NULL;
      CREATE TABLE audio_frames (
        session_id TEXT NOT NULL REFERENCES recording_sessions (id),
        seq INTEGER NOT NULL,
        pcm BLOB NOT NULL,
        timestamp_ms INTEGER,
        received_at INTEGER NOT NULL,
        PRIMARY KEY (session_id, seq)
      ) WITHOUT ROWID;
      -- every send_audio as it arrived, repeats included
      CREATE TABLE audio_receipts (
        id INTEGER PRIMARY KEY,
        session_id TEXT NOT NULL,
        seq INTEGER NOT NULL,
        bytes INTEGER NOT NULL,
        duplicate INTEGER NOT NULL,
        received_at INTEGER NOT NULL
      );
      CREATE INDEX audio_receipts_by_session ON audio_receipts (session_id, id);
      CREATE TABLE dictation_records (
        id TEXT PRIMARY KEY,
        owner TEXT NOT NULL,
        recording_session_id TEXT NOT NULL UNIQUE REFERENCES recording_sessions (id),
        mode TEXT NOT NULL,
        status TEXT NOT NULL CHECK (status IN ('transcribing', 'success', 'failed')),
        raw_transcript TEXT NOT NULL DEFAULT '',
        final_text TEXT NOT NULL DEFAULT '',
        language TEXT,
        source_device TEXT NOT NULL,
        duration_ms INTEGER NOT NULL,
        model TEXT,
        created_at INTEGER NOT NULL,
        updated_at INTEGER NOT NULL,
        audio_expires_at INTEGER NOT NULL
      );
      CREATE INDEX dictation_records_by_owner ON dictation_records (owner, created_at);
    `,
  },
  {
    // What each session keeps, so that an owner's kept audio is a sum over its sessions.
    id: "voice-002",
    sql: `
      ALTER TABLE recording_sessions ADD COLUMN audio_bytes INTEGER NOT NULL DEFAULT 0;
      UPDATE recording_sessions SET audio_bytes =
        (SELECT COALESCE(SUM(length(pcm)), 0) FROM audio_frames WHERE session_id = recording_sessions.id);
      CREATE INDEX recording_sessions_kept_by_owner ON recording_sessions (owner)
        WHERE audio_purged_at IS NULL;
    `,
  },
];

export type RecordKind = "voice_dictation" | "ambient_transcription" | "assistant";
export const RECORD_KINDS: readonly RecordKind[] = [
  "voice_dictation",
  "ambient_transcription",
  "assistant",
];

export type SourceDevice = "desktop" | "web" | "mobile" | "unknown";

export interface RecordingSession {
  id: string;
  owner: string;
  device: SourceDevice;
  status: "recording" | "stopped";
  format: PcmFormat;
  ackedThrough: number;
  createdAt: number;
  audioExpiresAt: number;
  audioPurged: boolean;
}

/** What is kept of one frame: its number and the hex SHA-256 of its PCM. */
export interface StoredFrame {
  sequence_number: number;
  sha256: string;
  /** PCM bytes, 16-bit mono at the recording's rate. */
  bytes: number;
}

export interface FrameReceipt {
  sequence_number: number;
  bytes: number;
  duplicate: boolean;
  received_at: number;
}

interface SessionRow {
  id: string;
  owner: string;
  device: SourceDevice;
  status: "recording" | "stopped";
  sample_rate: number;
  channels: number;
  bit_depth: number;
  acked_through: number;
  created_at: number;
  audio_expires_at: number;
  audio_purged_at: number | null;
}

function toSession(row: SessionRow): RecordingSession {
  return {
    id: row.id,
    owner: row.owner,
    device: row.device,
    status: row.status,
    format: { sampleRate: row.sample_rate, channels: row.channels, bitDepth: row.bit_depth },
    ackedThrough: row.acked_through,
    createdAt: row.created_at,
    audioExpiresAt: row.audio_expires_at,
    audioPurged: row.audio_purged_at !== null,
  };
}

export class RecordingStore {
  constructor(
    private readonly db: Db,
    private readonly audioRetentionS: number,
    private readonly now: () => number = Date.now,
  ) {}

  create(
    owner: string,
    device: SourceDevice,
    deviceInstance: string | null,
    format: PcmFormat,
    at = this.now(),
  ) {
    const id = randomUUID();
    this.db
      .prepare(
        `INSERT INTO recording_sessions (id, owner, device, device_instance, status, sample_rate,
           channels, bit_depth, created_at, audio_expires_at)
         VALUES (?, ?, ?, ?, 'recording', ?, ?, ?, ?, ?)`,
      )
      .run(
        id,
        owner,
        device,
        deviceInstance,
        format.sampleRate,
        format.channels,
        format.bitDepth,
        at,
        at + this.audioRetentionS * 1000,
      );
    return this.get(id)!;
  }

  get(id: string): RecordingSession | undefined {
    const row = this.db.prepare("SELECT * FROM recording_sessions WHERE id = ?").get(id);
    return row ? toSession(row as SessionRow) : undefined;
  }

  /** Bytes of audio the owner's sessions keep, within their retention. */
  keptBytes(owner: string): number {
    const row = this.db
      .prepare(
        `SELECT COALESCE(SUM(audio_bytes), 0) AS bytes FROM recording_sessions
         WHERE owner = ? AND audio_purged_at IS NULL AND audio_expires_at > ?`,
      )
      .get(owner, this.now()) as { bytes: number };
    return row.bytes;
  }

  /**
   * Keeps one frame (a repeat of a number already held is kept once) and answers the number up
   * to which every frame has arrived: acknowledging past a gap would make the sender forget
   * audio the service never got. With `limitBytes`, a new frame that would bring the owner's
   * kept audio past it is not kept (null).
   */
  addFrame(
    sessionId: string,
    seq: number,
    pcm: Buffer,
    timestampMs: number | null,
    limitBytes?: number,
  ): { duplicate: boolean; ackedThrough: number } | null {
    return this.db.transaction(() => {
      const at = this.now();
      if (limitBytes !== undefined) {
        const session = this.get(sessionId)!;
        const held = this.db
          .prepare("SELECT 1 FROM audio_frames WHERE session_id = ? AND seq = ?")
          .get(sessionId, seq);
        if (!held && this.keptBytes(session.owner) + pcm.length > limitBytes) return null;
      }
      const inserted = this.db
        .prepare(
          `INSERT OR IGNORE INTO audio_frames (session_id, seq, pcm, timestamp_ms, received_at)
           VALUES (?, ?, ?, ?, ?)`,
        )
        .run(sessionId, seq, pcm, timestampMs, at);
      const duplicate = inserted.changes === 0;
      if (!duplicate) {
        this.db
          .prepare("UPDATE recording_sessions SET audio_bytes = audio_bytes + ? WHERE id = ?")
          .run(pcm.length, sessionId);
      }
      this.db
        .prepare(
          `INSERT INTO audio_receipts (session_id, seq, bytes, duplicate, received_at)
           VALUES (?, ?, ?, ?, ?)`,
        )
        .run(sessionId, seq, pcm.length, duplicate ? 1 : 0, at);
      let acked = this.get(sessionId)!.ackedThrough;
      if (!duplicate && seq > acked) {
        const next = this.db.prepare(
          "SELECT seq FROM audio_frames WHERE session_id = ? AND seq > ? ORDER BY seq LIMIT 256",
        );
        for (;;) {
          const seqs = (next.all(sessionId, acked) as { seq: number }[]).map((r) => r.seq);
          let advanced = 0;
          for (const s of seqs) {
            if (s !== acked + 1) break;
            acked = s;
            advanced++;
          }
          if (advanced < 256) break;
        }
        this.db
          .prepare("UPDATE recording_sessions SET acked_through = ? WHERE id = ?")
          .run(acked, sessionId);
      }
      return { duplicate, ackedThrough: acked };
    })();
  }

  stop(sessionId: string): void {
    this.db
      .prepare(
        "UPDATE recording_sessions SET status = 'stopped', stopped_at = ? WHERE id = ? AND status = 'recording'",
      )
      .run(this.now(), sessionId);
  }

  /** The session's kept audio, frames in sequence order. */
  audio(sessionId: string): { pcm: Buffer; frames: number } {
    const rows = this.db
      .prepare("SELECT pcm FROM audio_frames WHERE session_id = ? ORDER BY seq")
      .all(sessionId) as { pcm: Buffer }[];
    return { pcm: Buffer.concat(rows.map((r) => r.pcm)), frames: rows.length };
  }

  receipts(sessionId: string): FrameReceipt[] {
    return (
      this.db
        .prepare(
          `SELECT seq, bytes, duplicate, received_at FROM audio_receipts
           WHERE session_id = ? ORDER BY id`,
        )
        .all(sessionId) as { seq: number; bytes: number; duplicate: number; received_at: number }[]
    ).map((r) => ({
      sequence_number: r.seq,
      bytes: r.bytes,
      duplicate: r.duplicate === 1,
      received_at: r.received_at,
    }));
  }

  /** The frames kept for a session, in sequence order, as digests of their PCM. */
  stored(sessionId: string): StoredFrame[] {
    return (
      this.db
        .prepare("SELECT seq, pcm FROM audio_frames WHERE session_id = ? ORDER BY seq")
        .all(sessionId) as { seq: number; pcm: Buffer }[]
    ).map((r) => ({
      sequence_number: r.seq,
      sha256: createHash("sha256").update(r.pcm).digest("hex"),
      bytes: r.pcm.length,
    }));
  }

  list(): RecordingSession[] {
    return (
      this.db
        .prepare("SELECT * FROM recording_sessions ORDER BY created_at, rowid")
        .all() as SessionRow[]
    ).map(toSession);
  }

  /** Drops the audio of sessions past their retention; the sessions and records stay. */
  purgeExpiredAudio(): number {
    const at = this.now();
    return this.db.transaction(() => {
      const expired = this.db
        .prepare(
          "SELECT id FROM recording_sessions WHERE audio_purged_at IS NULL AND audio_expires_at <= ?",
        )
        .all(at) as { id: string }[];
      const dropFrames = this.db.prepare("DELETE FROM audio_frames WHERE session_id = ?");
      const dropReceipts = this.db.prepare("DELETE FROM audio_receipts WHERE session_id = ?");
      const mark = this.db.prepare(
        "UPDATE recording_sessions SET audio_purged_at = ? WHERE id = ?",
      );
      for (const { id } of expired) {
        dropFrames.run(id);
        dropReceipts.run(id);
        mark.run(at, id);
      }
      return expired.length;
    })();
  }

  /**
   * At start no transcription runs yet: a record still "transcribing" was cut off by the last
   * stop, and would otherwise stay so for good.
   */
  failInterruptedRecords(): number {
    return this.db
      .prepare(
        "UPDATE dictation_records SET status = 'failed', updated_at = ? WHERE status = 'transcribing'",
      )
      .run(this.now()).changes;
  }

  /** The dictation record of a session, created at its first transcription and reused after. */
  beginRecord(
    session: RecordingSession,
    mode: RecordKind,
    model: string | null,
    durationMs: number,
  ) {
    const at = this.now();
    const existing = this.db
      .prepare("SELECT id FROM dictation_records WHERE recording_session_id = ?")
      .get(session.id) as { id: string } | undefined;
    if (existing) {
      this.db
        .prepare(
          `UPDATE dictation_records SET mode = ?, model = ?, status = 'transcribing',
             duration_ms = ?, updated_at = ? WHERE id = ?`,
        )
        .run(mode, model, durationMs, at, existing.id);
      return existing.id;
    }
    const id = randomUUID();
    this.db
      .prepare(
        `INSERT INTO dictation_records (id, owner, recording_session_id, mode, status, source_device,
           duration_ms, model, created_at, updated_at, audio_expires_at)
         VALUES (?, ?, ?, ?, 'transcribing', ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        id,
        session.owner,
        session.id,
        mode,
        session.device,
        durationMs,
        model,
        at,
        at,
        session.audioExpiresAt,
      );
    return id;
  }

  finishRecord(id: string, outcome: "success" | "failed", rawText: string, finalText: string) {
    this.db
      .prepare(
        `UPDATE dictation_records SET status = ?, raw_transcript = ?, final_text = ?, updated_at = ?
         WHERE id = ?`,
      )
      .run(outcome, rawText, finalText, this.now(), id);
  }

  recordOfSession(sessionId: string) {
    return this.db
      .prepare("SELECT * FROM dictation_records WHERE recording_session_id = ?")
      .get(sessionId) as Record<string, unknown> | undefined;
  }
}
