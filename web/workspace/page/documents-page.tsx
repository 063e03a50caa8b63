import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { useAuthStore } from "../../account";
import { ActivityStore, useActivityStore } from "../../dictation";
import { useDictationCommands } from "../../shared/layout-commands";
import { isMobileWeb } from "../../shared/platform";
import { Button, ConfirmDialog, Icon, Input, toast } from "../../shared/ui";
import { copyDocumentWithNotice } from "./copy-document";
import { useCreateDocument, useDocumentMutations, useDocuments } from "../hooks";
import type { DocumentRecord } from "../records";
import { documentPreview, htmlToPlainText, isUntitled, normalizeTitle } from "../text";
import { LIST_TEXTS } from "./texts";

const SEARCH_DELAY_MS = 300;

const two = (n: number) => String(n).padStart(2, "0");

/** "16/12/2026 14:05", local time. */
export function formatModified(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

function copyDocumentText(doc: { htmlContent: string; textContent: string }) {
  return copyDocumentWithNotice(
    doc.htmlContent,
    doc.textContent || htmlToPlainText(doc.htmlContent),
  );
}

export interface DocumentsLibraryListProps {
  documents: DocumentRecord[];
  actions: boolean;
  onOpen: (doc: DocumentRecord) => void;
  onRemove: (doc: DocumentRecord) => void;
  /** Which rows wear the draft badge; untitled ones by default. */
  isDraft?: (doc: DocumentRecord) => boolean;
}

export function DocumentsLibraryList({
  documents,
  actions,
  onOpen,
  onRemove,
  isDraft = (doc) => isUntitled(doc.title),
}: DocumentsLibraryListProps) {
  return (
    <ul className="flex flex-col divide-y divide-border">
      {documents.map((doc) => (
        <li key={doc.id} className="flex items-start gap-phi-3 py-phi-3">
          <button
            type="button"
            onClick={() => onOpen(doc)}
            className="min-w-0 flex-1 rounded-phi-md p-phi-2 text-left hover:bg-secondary"
          >
            <span className="flex items-center gap-phi-2">
              <span className="truncate font-medium">{normalizeTitle(doc.title)}</span>
              {isDraft(doc) ? (
                <span className="rounded-full bg-secondary px-2 text-xs text-muted-foreground">
                  {LIST_TEXTS.draft}
                </span>
              ) : null}
            </span>
            <span className="block truncate text-sm text-muted-foreground">
              {documentPreview(doc.htmlContent)}
            </span>
            <span className="block text-xs text-muted-foreground">
              {LIST_TEXTS.modified + formatModified(doc.updatedAt)}
            </span>
          </button>
          {actions ? (
            <div className="flex shrink-0 gap-1">
              <Button variant="ghost" size="sm" onClick={() => void copyDocumentText(doc)}>
                <Icon icon="fa-regular fa-copy" className="mr-phi-2" />
                {LIST_TEXTS.copy}
              </Button>
              <Button variant="ghost" size="sm" onClick={() => onRemove(doc)}>
                <Icon icon="fa-regular fa-trash-can" className="mr-phi-2" />
                {LIST_TEXTS.remove}
              </Button>
            </div>
          ) : null}
        </li>
      ))}
    </ul>
  );
}

/** Deleting a document from a list: asked first, told after, then the list is read again. */
export function useDocumentRemoval(reload: () => void) {
  const [removing, setRemoving] = useState<DocumentRecord | null>(null);
  const { remove } = useDocumentMutations();
  const confirmRemove = (doc: DocumentRecord) => {
    remove(doc.id).then(
      () => {
        toast({ title: LIST_TEXTS.removedTitle, description: LIST_TEXTS.removedText });
        reload();
      },
      (failure: unknown) =>
        toast({
          title: LIST_TEXTS.errorTitle,
          description: (failure instanceof Error && failure.message) || LIST_TEXTS.removeFailed,
          variant: "destructive",
        }),
    );
  };
  const dialog = (
    <ConfirmDialog
      open={removing !== null}
      onOpenChange={(open) => !open && setRemoving(null)}
      title={LIST_TEXTS.removeTitle}
      description={LIST_TEXTS.removeText}
      confirmLabel={LIST_TEXTS.remove}
      destructive
      onConfirm={() => {
        if (removing) confirmRemove(removing);
        setRemoving(null);
      }}
    />
  );
  return { ask: setRemoving, dialog };
}

export function DocumentsPage() {
  const navigate = useNavigate();
  const commands = useDictationCommands();
  const phone = isMobileWeb();
  const anonymous = useAuthStore((s) => !s.isAuthenticated);
  const alertDismissed = useActivityStore((s) => s.anonymousAlertDismissed);
  const [typed, setTyped] = useState("");
  const [search, setSearch] = useState("");
  const { documents, loading, error, reload } = useDocuments(search ? { search } : {});
  const removal = useDocumentRemoval(reload);
  const createDocument = useCreateDocument();

  useEffect(() => {
    const timer = setTimeout(() => setSearch(typed.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);

  const newButton = (
    <Button onClick={() => void createDocument()}>
      <Icon icon="fa-duotone fa-solid fa-file" className="mr-phi-2" />
      {LIST_TEXTS.newDocument}
    </Button>
  );
  const empty = !loading && !error && documents.length === 0;

  return (
    <div className="flex h-full flex-col gap-phi-3 overflow-y-auto p-phi-4">
      {anonymous && !alertDismissed ? (
        <div
          role="status"
          className="rounded-phi-md border border-border bg-secondary p-phi-3 text-sm"
        >
          <p className="font-medium">{LIST_TEXTS.anonymousTitle}</p>
          <p className="text-muted-foreground">{LIST_TEXTS.anonymousText}</p>
          <div className="mt-phi-2 flex gap-phi-2">
            <Button size="sm" onClick={() => commands?.openAuth?.()}>
              {LIST_TEXTS.createAccount}
            </Button>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => ActivityStore.getState().dismissAnonymousAlert()}
            >
              {LIST_TEXTS.later}
            </Button>
          </div>
        </div>
      ) : null}
      <div className="flex items-center gap-phi-3">
        <Input
          type="search"
          aria-label={LIST_TEXTS.searchLabel}
          placeholder={LIST_TEXTS.searchPlaceholder}
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
          className="flex-1"
        />
        {!phone && (loading || (documents.length > 0 && !error)) ? newButton : null}
      </div>
      {anonymous && !loading && !error ? (
        <p className="text-xs text-muted-foreground">{LIST_TEXTS.count(documents.length)}</p>
      ) : null}
      {error ? (
        <div role="alert" className="flex flex-col items-start gap-phi-2">
          <p>{LIST_TEXTS.loadFailed}</p>
          <Button variant="outline" onClick={reload}>
            {LIST_TEXTS.retry}
          </Button>
        </div>
      ) : null}
      {empty ? (
        <div className="flex flex-col items-center gap-phi-2 py-phi-6 text-center">
          <p className="font-medium">{search ? LIST_TEXTS.noMatch(search) : LIST_TEXTS.empty}</p>
          <p className="max-w-md text-sm text-muted-foreground">
            {search ? LIST_TEXTS.noMatchHint : LIST_TEXTS.emptyHint}
          </p>
          {newButton}
        </div>
      ) : null}
      {!error && documents.length > 0 ? (
        <DocumentsLibraryList
          documents={documents}
          actions={!phone}
          onOpen={(doc) => void navigate(`/documents/${doc.id}`, { state: { from: "documents" } })}
          onRemove={removal.ask}
        />
      ) : null}
      {removal.dialog}
    </div>
  );
}
