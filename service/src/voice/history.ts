import type { Db, Migration } from "../db.js";
import type { RecordKind } from "./recordings.js";

export const HISTORY_MIGRATIONS: Migration[] = [
  {
    id: "history-001",
    sql: `
      ALTER TABLE dictation_records ADD COLUMN document_id TEXT;
      CREATE INDEX dictation_records_by_document ON dictation_records (owner, document_id)
        WHERE document_id IS NOT NULL;
    `,
  },
];

/** A dictation record with what the history shows of its session's audio. */
export interface HistoryRow {
  id: string;
  owner: string;
  recording_session_id: string;
  mode: RecordKind;
  status: "transcribing" | "success" | "failed";
  raw_transcript: string;
  final_text: string;
  language: string | null;
  source_device: string;
  duration_ms: number;
  created_at: number;
  updated_at: number;
  audio_expires_at: number;
  document_id: string | null;
  audio_purged: number;
  has_frames: number;
}

export interface HistoryFilter {
  mode?: RecordKind;
  fromMs?: number;
  toMs?: number;
  documentId?: string;
}

const SELECT = `
  SELECT r.id, r.owner, r.recording_session_id, r.mode, r.status, r.raw_transcript,
    r.final_text, r.language, r.source_device, r.duration_ms, r.created_at, r.updated_at,
    r.audio_expires_at, r.document_id,
    s.audio_purged_at IS NOT NULL AS audio_purged,
    EXISTS (SELECT 1 FROM audio_frames f WHERE f.session_id = r.recording_session_id) AS has_frames
  FROM dictation_records r JOIN recording_sessions s ON s.id = r.recording_session_id`;

/** The history of each account: its dictation records, their texts and document links. */
export class HistoryStore {
  constructor(private readonly db: Db) {}

  get(owner: string, id: string): HistoryRow | undefined {
    return this.db.prepare(`${SELECT} WHERE r.owner = ? AND r.id = ?`).get(owner, id) as
      HistoryRow | undefined;
  }

  /** Any owner's record: for the signed audio links, which name no account. */
  getAny(id: string): HistoryRow | undefined {
    return this.db.prepare(`${SELECT} WHERE r.id = ?`).get(id) as HistoryRow | undefined;
  }

  /** Newest first. */
  list(owner: string, filter: HistoryFilter): HistoryRow[] {
    return this.db
      .prepare(
        `${SELECT} WHERE r.owner = @owner
           AND (@mode IS NULL OR r.mode = @mode)
           AND (@from IS NULL OR r.created_at >= @from)
           AND (@to IS NULL OR r.created_at <= @to)
           AND (@document IS NULL OR r.document_id = @document)
         ORDER BY r.created_at DESC, r.rowid DESC`,
      )
      .all({
        owner,
        mode: filter.mode ?? null,
        from: filter.fromMs ?? null,
        to: filter.toMs ?? null,
        document: filter.documentId ?? null,
      }) as HistoryRow[];
  }

  updateText(owner: string, id: string, finalText: string, mode: RecordKind, at: number): void {
    this.db
      .prepare(
        "UPDATE dictation_records SET final_text = ?, mode = ?, updated_at = ? WHERE owner = ? AND id = ?",
      )
      .run(finalText, mode, at, owner, id);
  }

  setDocument(owner: string, id: string, documentId: string | null, at: number): void {
    this.db
      .prepare(
        "UPDATE dictation_records SET document_id = ?, updated_at = ? WHERE owner = ? AND id = ?",
      )
      .run(documentId, at, owner, id);
  }

  /** The records stay in the history when their document goes. */
  unlinkDocument(owner: string, documentId: string): number {
    return this.db
      .prepare(
        "UPDATE dictation_records SET document_id = NULL WHERE owner = ? AND document_id = ?",
      )
      .run(owner, documentId).changes;
  }

  /**
   * Deletes the owner's records of these ids with their kept audio (a deleted dictation leaves
   * no sound behind); unknown and foreign ids are skipped. Answers how many went.
   */
  delete(owner: string, ids: string[], at: number): number {
    return this.db.transaction(() => {
      const find = this.db.prepare(
        "SELECT recording_session_id FROM dictation_records WHERE owner = ? AND id = ?",
      );
      const dropRecord = this.db.prepare("DELETE FROM dictation_records WHERE id = ?");
      const dropFrames = this.db.prepare("DELETE FROM audio_frames WHERE session_id = ?");
      const dropReceipts = this.db.prepare("DELETE FROM audio_receipts WHERE session_id = ?");
      const markPurged = this.db.prepare(
        "UPDATE recording_sessions SET audio_purged_at = ? WHERE id = ? AND audio_purged_at IS NULL",
      );
      let deleted = 0;
      for (const id of new Set(ids)) {
        const row = find.get(owner, id) as { recording_session_id: string } | undefined;
        if (!row) continue;
        dropRecord.run(id);
        dropFrames.run(row.recording_session_id);
        dropReceipts.run(row.recording_session_id);
        markPurged.run(at, row.recording_session_id);
        deleted++;
      }
      return deleted;
    })();
  }

  /** A record made by a test control: every field as given. */
  insert(row: Omit<HistoryRow, "audio_purged" | "has_frames" | "updated_at">): void {
    this.db
      .prepare(
        `INSERT INTO dictation_records (id, owner, recording_session_id, mode, status,
           raw_transcript, final_text, language, source_device, duration_ms, model, created_at,
           updated_at, audio_expires_at, document_id)
         VALUES (@id, @owner, @recording_session_id, @mode, @status, @raw_transcript,
           @final_text, @language, @source_device, @duration_ms, NULL, @created_at, @created_at,
           @audio_expires_at, @document_id)`,
      )
      .run(row);
  }
}
