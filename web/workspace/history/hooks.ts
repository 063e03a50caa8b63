import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ApiError, useAuthStore } from "../../account";
import { historyClient } from "./links";
import { fetchRecordOnce, invalidateRecordCache, onRecordInvalidated } from "./record-cache";
import type { HistoryEntry, HistoryPage, HistoryQuery } from "./records";

export const HISTORY_TEXTS = {
  listFailed: "Échec du chargement de l'historique",
  recordFailed: "Enregistrement introuvable",
} as const;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : "");

export interface HistoryListView {
  page: HistoryPage | null;
  loading: boolean;
  error: string | null;
  reload: () => void;
}

/**
 * A page of the history. `historyVersion` is the dictation store's counter, passed by the view
 * (the history sits below the dictation in the layers): a new value loads again.
 */
export function useHistoryList(query: HistoryQuery, historyVersion = 0): HistoryListView {
  const signedIn = useAuthStore((state) => state.isAuthenticated);
  const [counter, setCounter] = useState(0);
  const [outcome, setOutcome] = useState<{
    key: string;
    page: HistoryPage | null;
    error: string | null;
  } | null>(null);
  const queryKey = JSON.stringify(query);
  const key = JSON.stringify([queryKey, counter, historyVersion]);

  useEffect(() => {
    if (!signedIn) return;
    const controller = new AbortController();
    historyClient
      .list(JSON.parse(queryKey) as HistoryQuery, controller.signal)
      .then((page) => {
        if (!controller.signal.aborted) setOutcome({ key, page, error: null });
      })
      .catch((failure: unknown) => {
        if (controller.signal.aborted) return;
        // The previous page stays on screen beside the error.
        setOutcome((previous) => ({
          key,
          page: previous?.page ?? null,
          error: messageOf(failure) || HISTORY_TEXTS.listFailed,
        }));
      });
    return () => controller.abort();
  }, [key, queryKey, signedIn]);

  const reload = useCallback(() => setCounter((value) => value + 1), []);
  if (!signedIn) return { page: null, loading: false, error: null, reload };
  const settled = outcome?.key === key;
  return {
    page: outcome?.page ?? null,
    loading: !settled,
    error: settled ? outcome.error : null,
    reload,
  };
}

export interface HistoryRecordView {
  entry: HistoryEntry | null;
  loading: boolean;
  error: string | null;
  errorStatus: number | null;
}

/** One record, read through the shared cache and read again when it is invalidated. */
export function useHistoryRecord(id: string | null | undefined): HistoryRecordView {
  const [version, setVersion] = useState(0);
  const [outcome, setOutcome] = useState<{
    key: string;
    id: string;
    entry: HistoryEntry | null;
    error: string | null;
    errorStatus: number | null;
  } | null>(null);
  const key = JSON.stringify([id ?? null, version]);

  useEffect(() => {
    if (!id) return;
    return onRecordInvalidated(id, () => setVersion((value) => value + 1));
  }, [id]);

  useEffect(() => {
    if (!id) return;
    let live = true;
    fetchRecordOnce(id, (recordId) => historyClient.get(recordId))
      .then((entry) => {
        if (live) setOutcome({ key, id, entry, error: null, errorStatus: null });
      })
      .catch((failure: unknown) => {
        if (!live) return;
        setOutcome({
          key,
          id,
          entry: null,
          error: messageOf(failure) || HISTORY_TEXTS.recordFailed,
          errorStatus: failure instanceof ApiError ? failure.status : null,
        });
      });
    return () => {
      live = false;
    };
  }, [id, key]);

  if (!id) return { entry: null, loading: false, error: null, errorStatus: null };
  const settled = outcome?.key === key;
  // While an invalidated record loads again, the last copy stays on screen.
  return {
    entry: outcome?.id === id ? outcome.entry : null,
    loading: !settled,
    error: settled ? outcome.error : null,
    errorStatus: settled ? outcome.errorStatus : null,
  };
}

/** Deletions, one operation at a time. */
export function useDeleteHistoryRecords() {
  const busy = useRef(false);
  return useMemo(
    () => ({
      remove: async (id: string): Promise<void> => {
        if (busy.current) return;
        busy.current = true;
        try {
          await historyClient.delete(id);
        } finally {
          invalidateRecordCache(id);
          busy.current = false;
        }
      },
      removeMany: async (ids: readonly string[]): Promise<number> => {
        if (busy.current) return 0;
        busy.current = true;
        try {
          return await historyClient.deleteMany(ids);
        } finally {
          for (const id of ids) invalidateRecordCache(id);
          busy.current = false;
        }
      },
    }),
    [],
  );
}
