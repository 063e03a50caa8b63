import { useCallback, useEffect, useRef, useState } from "react";
import { useAuthStore } from "../../account";
import { historyErrorText } from "../history/error-text";
import {
  correctionApi,
  vocabularyApi,
  type CorrectionEntry,
  type CorrectionInput,
  type VocabularyInput,
  type VocabularyTerm,
} from "./api";
import { DICTIONARY_TEXTS, DICTIONARY_UNAVAILABLE_TEXT } from "./texts";

export function dictionaryErrorText(error: unknown, fallback: string): string {
  return historyErrorText(error, fallback, DICTIONARY_UNAVAILABLE_TEXT);
}

interface ListApi<T, I> {
  list(signal?: AbortSignal): Promise<T[]>;
  create(input: I): Promise<T>;
  delete(id: string): Promise<void>;
}

export interface DictionaryList<T, I> {
  items: T[];
  loading: boolean;
  error: string | null;
  reload: () => void;
  create: (input: I) => Promise<T>;
  update: (id: string, input: I) => Promise<T>;
  remove: (id: string) => Promise<void>;
}

/** One list of the dictionary; the service has no update, so an edit is a create then a delete. */
function useDictionaryList<T extends { id: string }, I>(
  api: ListApi<T, I>,
  loadFailed: string,
): DictionaryList<T, I> {
  // Loaded once the session is known, and again for another account.
  const account = useAuthStore((s) => (s.authReady ? (s.user?.id ?? "") : null));
  const [items, setItems] = useState<T[]>([]);
  const [round, setRound] = useState(0);
  const [outcome, setOutcome] = useState<{ key: string; error: string | null } | null>(null);
  const key = JSON.stringify([account, round]);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    if (account === null) return;
    const controller = new AbortController();
    api.list(controller.signal).then(
      (loaded) => {
        if (controller.signal.aborted) return;
        setItems(loaded);
        setOutcome({ key, error: null });
      },
      (failure: unknown) => {
        if (controller.signal.aborted) return;
        setItems([]);
        setOutcome({ key, error: dictionaryErrorText(failure, loadFailed) });
      },
    );
    return () => controller.abort();
  }, [api, loadFailed, key, account]);

  const reload = useCallback(() => setRound((n) => n + 1), []);
  const loading = outcome?.key !== key;
  const error = loading ? null : outcome.error;

  const put = useCallback((drop: string[], item: T) => {
    if (!mounted.current) return;
    setItems((list) => [...list.filter((i) => !drop.includes(i.id)), item]);
  }, []);

  const create = useCallback(
    async (input: I) => {
      const item = await api.create(input);
      put([item.id], item);
      return item;
    },
    [api, put],
  );

  const update = useCallback(
    async (id: string, input: I) => {
      const item = await api.create(input);
      if (item.id !== id) await api.delete(id).catch(() => undefined);
      put([id, item.id], item);
      return item;
    },
    [api, put],
  );

  const remove = useCallback(
    async (id: string) => {
      await api.delete(id);
      if (mounted.current) setItems((list) => list.filter((i) => i.id !== id));
    },
    [api],
  );

  return { items, loading, error, reload, create, update, remove };
}

type Rest<T, I> = Omit<DictionaryList<T, I>, "items">;

export function useCorrections(): Rest<CorrectionEntry, CorrectionInput> & {
  corrections: CorrectionEntry[];
} {
  const { items, ...rest } = useDictionaryList(
    correctionApi,
    DICTIONARY_TEXTS.corrections.loadFailed,
  );
  return { corrections: items, ...rest };
}

export function useVocabulary(): Rest<VocabularyTerm, VocabularyInput> & {
  terms: VocabularyTerm[];
} {
  const { items, ...rest } = useDictionaryList(
    vocabularyApi,
    DICTIONARY_TEXTS.vocabulary.loadFailed,
  );
  return { terms: items, ...rest };
}
