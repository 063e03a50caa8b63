import { apiFetch } from "../../account";
import { invalidateRecordCache } from "./record-cache";
import {
  toHistoryEntry,
  type HistoryEntry,
  type HistoryEntryWire,
  type HistoryPage,
  type HistoryQuery,
  type RetryResult,
} from "./records";
import type { RecordKind } from "./kinds";

const HISTORY = "/api/v1/voice-recognition/history";
const DOCUMENTS = "/api/v1/voice-recognition/documents";

export const INVALID_RECORD_ANSWER = "Réponse d’enregistrement invalide";

const at = (id: string) => `${HISTORY}/${encodeURIComponent(id)}`;
const textOr = (value: unknown, fallback: string) => (typeof value === "string" ? value : fallback);
const numberOr = (value: unknown, fallback: number) =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;
const asObject = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
const wireList = (value: unknown): HistoryEntryWire[] =>
  Array.isArray(value) ? value.filter((v) => typeof v === "object" && v !== null) : [];

/** The service's history of dictation records. */
export class HistoryClient {
  private entry(wire: HistoryEntryWire): HistoryEntry {
    return toHistoryEntry(wire);
  }

  async list(query: HistoryQuery = {}, signal?: AbortSignal): Promise<HistoryPage> {
    const params = new URLSearchParams();
    const search = query.search?.trim();
    if (search) params.set("search", search);
    for (const key of ["mode", "from", "to", "limit", "offset"] as const) {
      const value = query[key];
      if (value !== undefined && value !== null) params.set(key, String(value));
    }
    const qs = params.toString();
    const answer = asObject(await apiFetch(qs ? `${HISTORY}?${qs}` : HISTORY, { signal }));
    return {
      records: wireList(answer.records).map((w) => this.entry(w)),
      total: numberOr(answer.total, 0),
      limit: numberOr(answer.limit, query.limit ?? 0),
      offset: numberOr(answer.offset, query.offset ?? 0),
    };
  }

  async get(id: string): Promise<HistoryEntry> {
    const answer = asObject(await apiFetch(at(id)));
    if (typeof answer.id !== "string" || !answer.id) throw new Error(INVALID_RECORD_ANSWER);
    return this.entry(answer);
  }

  async update(
    id: string,
    change: { finalText: string; mode?: RecordKind },
  ): Promise<HistoryEntry> {
    const body: Record<string, unknown> = { final_text: change.finalText };
    if (change.mode !== undefined) body.mode = change.mode;
    try {
      const answer = asObject(await apiFetch(at(id), { method: "PATCH", body }));
      return this.entry({ id, ...answer });
    } finally {
      invalidateRecordCache(id);
    }
  }

  async delete(id: string): Promise<void> {
    try {
      await apiFetch(at(id), { method: "DELETE" });
    } finally {
      invalidateRecordCache(id);
    }
  }

  async deleteMany(ids: readonly string[]): Promise<number> {
    if (ids.length === 0) return 0;
    try {
      const answer = asObject(
        await apiFetch(HISTORY, { method: "DELETE", body: { ids: [...ids] } }),
      );
      return numberOr(answer.deleted, 0);
    } finally {
      for (const id of ids) invalidateRecordCache(id);
    }
  }

  async retry(id: string, mode?: RecordKind): Promise<RetryResult> {
    const answer = asObject(
      await apiFetch(`${at(id)}/retry`, { method: "POST", body: mode ? { mode } : {} }),
    );
    return {
      id: textOr(answer.id, ""),
      transcriptionSessionId: textOr(answer.transcription_session_id, ""),
      recordingSessionId: textOr(answer.recording_session_id, ""),
      status: textOr(answer.status, "transcribing"),
    };
  }

  async linkHistoryToDocument(
    historyId: string,
    documentId: string | null,
    options: { onlyIfUnlinked?: boolean } = {},
  ): Promise<void> {
    await apiFetch(`${at(historyId)}/document`, {
      method: "PUT",
      body: { document_id: documentId, only_if_unlinked: options.onlyIfUnlinked ?? false },
    });
  }

  async listDocumentRecordings(documentId: string): Promise<HistoryEntryWire[]> {
    const answer = asObject(
      await apiFetch(`${DOCUMENTS}/${encodeURIComponent(documentId)}/recordings`),
    );
    return wireList(answer.records);
  }
}
