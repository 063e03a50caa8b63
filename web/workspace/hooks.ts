import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { storageScopeOf, useAuthStore } from "../account";
import { toast } from "../shared/ui";
import { unlinkDeletedDocument } from "./history/links";
import { useDocumentStore } from "./document-store";
import { documentErrorMessage } from "./errors";
import {
  matchesSearch,
  type DocumentFilter,
  type DocumentInput,
  type DocumentPatch,
  type DocumentRecord,
} from "./records";
import { documentRepository, type DocumentRepository } from "./repository";
import { EMPTY_DOCUMENT_HTML, UNTITLED_TITLE } from "./text";
import { DOCUMENT_TEXTS } from "./texts";

export interface DocumentsView {
  documents: DocumentRecord[];
  loading: boolean;
  error: string | null;
  reload: () => void;
}

/** The account's documents, kept in the store so that insertions from elsewhere show at once. */
export function useDocuments(filter: DocumentFilter = {}): DocumentsView {
  const scope = useAuthStore(storageScopeOf);
  const documents = useDocumentStore((state) => state.documents);
  const [counter, setCounter] = useState(0);
  const [outcome, setOutcome] = useState<{ key: string; error: string | null } | null>(null);
  const shownScope = useRef(scope);
  const { documentType, search } = filter;
  const key = JSON.stringify([scope, documentType ?? null, search ?? null, counter]);

  useEffect(() => {
    // Another account's list must not stay on screen while this one loads.
    if (shownScope.current === scope) return;
    shownScope.current = scope;
    useDocumentStore.getState().replaceList([]);
  }, [scope]);

  useEffect(() => {
    if (!scope) return;
    const controller = new AbortController();
    documentRepository
      .list({ documentType, search }, controller.signal)
      .then((list) => {
        if (controller.signal.aborted) return;
        useDocumentStore.getState().replaceList(list);
        setOutcome({ key, error: null });
      })
      .catch((failure: unknown) => {
        if (controller.signal.aborted) return;
        const message = failure instanceof Error ? failure.message : "";
        setOutcome({ key, error: message || DOCUMENT_TEXTS.loadFailed });
      });
    return () => controller.abort();
  }, [key, scope, documentType, search]);

  const reload = useCallback(() => setCounter((value) => value + 1), []);
  const shown = useMemo(
    () => documents.filter((doc) => matchesSearch(doc, search)),
    [documents, search],
  );
  const settled = outcome?.key === key;
  return {
    documents: shown,
    loading: !settled,
    error: settled ? outcome.error : null,
    reload,
  };
}

export function useDocumentMutations() {
  return useMemo(
    () => ({
      create: (input: DocumentInput) => documentRepository.create(input),
      update: (id: string, patch: DocumentPatch) => documentRepository.update(id, patch),
      remove: async (id: string) => {
        await documentRepository.delete(id);
        await unlinkDeletedDocument(id);
      },
    }),
    [],
  );
}

export async function createEmptyDocument(
  repository: DocumentRepository = documentRepository,
): Promise<DocumentRecord> {
  const record = await repository.create({
    title: UNTITLED_TITLE,
    htmlContent: EMPTY_DOCUMENT_HTML,
    textContent: "",
  });
  if (!record.id) throw new Error(DOCUMENT_TEXTS.missingId);
  return record;
}

export interface CreateDocumentOptions {
  autoStart?: boolean;
  railTab?: string;
}

/** One creation at a time: a call while one runs returns null at once. */
export function useCreateDocument(): (
  options?: CreateDocumentOptions,
) => Promise<DocumentRecord | null> {
  const navigate = useNavigate();
  const running = useRef(false);
  return useCallback(
    async (options?: CreateDocumentOptions) => {
      if (running.current) return null;
      running.current = true;
      try {
        const record = await createEmptyDocument();
        const withState = options?.autoStart !== undefined || options?.railTab !== undefined;
        void navigate(
          `/documents/${record.id}`,
          withState ? { state: { autoStart: options?.autoStart, railTab: options?.railTab } } : {},
        );
        return record;
      } catch (error) {
        toast({
          title: DOCUMENT_TEXTS.createFailedTitle,
          description: documentErrorMessage(error),
          variant: "destructive",
        });
        return null;
      } finally {
        running.current = false;
      }
    },
    [navigate],
  );
}
