import { useCallback, useEffect, useState } from "react";
import { useAuthStore } from "../../account";
import { useLibraryPromptStore } from "./promotion";
import type {
  Template,
  TemplateInput,
  TemplatePatch,
  TextShortcut,
  TextShortcutInput,
  TextShortcutPatch,
} from "./records";
import { templateRepository, textShortcutRepository } from "./repository";

export const LIST_TEXTS = {
  templatesFailed: "Échec du chargement des modèles",
  shortcutsFailed: "Échec du chargement des raccourcis",
} as const;

interface ListView<T, I, P> {
  items: T[];
  loading: boolean;
  error: string | null;
  reload: () => void;
  create: (input: I) => Promise<T>;
  update: (id: string, patch: P) => Promise<T>;
  remove: (id: string) => Promise<void>;
}

interface Source<T, I, P> {
  list: (signal: AbortSignal) => Promise<T[]>;
  create: (input: I) => Promise<T>;
  update: (id: string, patch: P) => Promise<T>;
  delete: (id: string) => Promise<void>;
}

export interface LibraryListOptions {
  /** Wait for this page's promotion of the stash at sign-in (a page that runs none does not). */
  awaitPromotion?: boolean;
}

/** At sign-in the list waits for the stash's promotion, so that uploaded items are in it. */
function useLibraryList<T extends { id: string }, I, P>(
  source: Source<T, I, P>,
  failedText: string,
  { awaitPromotion = true }: LibraryListOptions = {},
): ListView<T, I, P> {
  const signedIn = useAuthStore((s) => s.isAuthenticated);
  const epoch = useLibraryPromptStore((s) => s.epoch);
  const status = useLibraryPromptStore((s) => s.status);
  const [counter, setCounter] = useState(0);
  const [items, setItems] = useState<T[]>([]);
  const [outcome, setOutcome] = useState<{ key: string; error: string | null } | null>(null);
  const waiting = awaitPromotion && signedIn && status !== "ready";
  const key = JSON.stringify([signedIn, epoch, counter]);

  useEffect(() => {
    if (waiting) return;
    const controller = new AbortController();
    source
      .list(controller.signal)
      .then((list) => {
        if (controller.signal.aborted) return;
        setItems(list);
        setOutcome({ key, error: null });
      })
      .catch((failure: unknown) => {
        if (controller.signal.aborted) return;
        setOutcome({ key, error: (failure instanceof Error && failure.message) || failedText });
      });
    return () => controller.abort();
  }, [source, failedText, waiting, key]);

  const loading = waiting || outcome?.key !== key;
  const error = loading ? null : (outcome?.error ?? null);
  const reload = useCallback(() => setCounter((c) => c + 1), []);
  const create = useCallback(
    async (input: I) => {
      const item = await source.create(input);
      setItems((list) => [...list, item]);
      return item;
    },
    [source],
  );
  const update = useCallback(
    async (id: string, patch: P) => {
      const item = await source.update(id, patch);
      setItems((list) => list.map((old) => (old.id === id ? item : old)));
      return item;
    },
    [source],
  );
  const remove = useCallback(
    async (id: string) => {
      await source.delete(id);
      setItems((list) => list.filter((old) => old.id !== id));
    },
    [source],
  );
  return { items, loading, error, reload, create, update, remove };
}

const templateSource: Source<Template, TemplateInput, TemplatePatch> = {
  list: (signal) => templateRepository.list(undefined, signal),
  create: (input) => templateRepository.create(input),
  update: (id, patch) => templateRepository.update(id, patch),
  delete: (id) => templateRepository.delete(id),
};

const shortcutSource: Source<TextShortcut, TextShortcutInput, TextShortcutPatch> = {
  list: (signal) => textShortcutRepository.list(signal),
  create: (input) => textShortcutRepository.create(input),
  update: (id, patch) => textShortcutRepository.update(id, patch),
  delete: (id) => textShortcutRepository.delete(id),
};

export function useTemplates(options?: LibraryListOptions) {
  const { items, ...rest } = useLibraryList(templateSource, LIST_TEXTS.templatesFailed, options);
  return { templates: items, ...rest };
}

export function useTextShortcuts(options?: LibraryListOptions) {
  const { items, ...rest } = useLibraryList(shortcutSource, LIST_TEXTS.shortcutsFailed, options);
  return { shortcuts: items, ...rest };
}
