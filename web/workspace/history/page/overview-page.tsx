import { useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { HistoryAuthPrompt, useAuthStore } from "../../../account";
import { useDictationStore, useOpenAuth, useRetryAndReload } from "../../../dictation";
import { isMobileWeb } from "../../../shared/platform";
import { Button, Input, TabStrip } from "../../../shared/ui";
import { isDraftDocument } from "../../drafts";
import { useCreateDocument, useDocuments } from "../../hooks";
import { DocumentsLibraryList, useDocumentRemoval } from "../../page/documents-page";
import { useHistoryList } from "../hooks";
import { RECORD_KINDS, type RecordKind } from "../kinds";
import { RECORD_KIND_LABELS } from "../labels";
import { documentLinkOf } from "../link-store";
import type { HistoryEntry } from "../records";
import {
  entryListActions,
  HistoryLoadFailure,
  SelectionButtons,
  useHistoryActions,
} from "../views/actions";
import { useMinuteClock } from "../views/clock";
import { HistoryEntryList, type ResolvedDocument } from "../views/entry-list";
import {
  hasNextPage,
  HISTORY_PAGE_SIZE,
  HISTORY_VIEW_TEXTS,
  pageRangeText,
  previousOffset,
} from "../views/texts";
import { OVERVIEW_TEXTS as T } from "./texts";

const SEARCH_DELAY_MS = 300;

type Tab = "documents" | "activities";

/** The record's document: its stored link, else the one the service names. */
export function resolveRecordDocument(entry: HistoryEntry): ResolvedDocument | null {
  const link = documentLinkOf(entry.id);
  if (link?.documentId) {
    return {
      id: link.documentId,
      title: link.documentTitle || HISTORY_VIEW_TEXTS.untitledDocument,
    };
  }
  return entry.documentId
    ? { id: entry.documentId, title: HISTORY_VIEW_TEXTS.untitledDocument }
    : null;
}

function Empty({
  title,
  hint,
  children,
}: {
  title: string;
  hint?: string;
  children?: React.ReactNode;
}) {
  return (
    <div className="flex flex-col items-center gap-phi-2 py-phi-6 text-center">
      <p className="font-medium">{title}</p>
      {hint ? <p className="max-w-md text-sm text-muted-foreground">{hint}</p> : null}
      {children}
    </div>
  );
}

export function HistoryDocumentsList({ search }: { search: string }) {
  const navigate = useNavigate();
  const { documents, loading, error, reload } = useDocuments(search ? { search } : {});
  const removal = useDocumentRemoval(reload);
  const createDocument = useCreateDocument();
  let body: React.ReactNode;
  if (loading && documents.length === 0) {
    body = (
      <ul aria-busy className="flex flex-col gap-phi-2">
        {[0, 1, 2, 3].map((i) => (
          <li key={i} className="h-14 animate-pulse rounded-phi-md bg-muted" />
        ))}
      </ul>
    );
  } else if (error) {
    body = <HistoryLoadFailure text={error} onRetry={reload} />;
  } else if (documents.length === 0) {
    body = search ? (
      <Empty title={T.noDocumentMatch(search)} hint={T.noDocumentMatchHint} />
    ) : (
      <Empty title={T.noDocuments} hint={T.noDocumentsHint}>
        <Button onClick={() => void createDocument()}>{T.newDocument}</Button>
      </Empty>
    );
  } else {
    body = (
      <DocumentsLibraryList
        documents={documents}
        // As on the documents page: the row's actions are the computers'.
        actions={!isMobileWeb()}
        isDraft={isDraftDocument}
        onOpen={(doc) => void navigate(`/documents/${doc.id}`, { state: { from: "history" } })}
        onRemove={removal.ask}
      />
    );
  }
  return (
    <>
      {body}
      {removal.dialog}
    </>
  );
}

function ActivitiesTab({ search }: { search: string }) {
  const navigate = useNavigate();
  const openAuth = useOpenAuth();
  const signedIn = useAuthStore((s) => s.isAuthenticated);
  const historyVersion = useDictationStore((s) => s.historyVersion);
  const [mode, setMode] = useState<RecordKind | "">("");
  const [failedOnly, setFailedOnly] = useState(false);
  // A new search or mode starts again at the first page.
  const filterKey = JSON.stringify([search, mode]);
  const [paging, setPaging] = useState({ filterKey, offset: 0 });
  const offset = paging.filterKey === filterKey ? paging.offset : 0;
  const setOffset = (value: number) => setPaging({ filterKey, offset: value });
  const now = useMinuteClock();
  const query = useMemo(
    () => ({ search, ...(mode ? { mode } : {}), limit: HISTORY_PAGE_SIZE, offset }),
    [search, mode, offset],
  );
  const { page, loading, error, reload } = useHistoryList(query, historyVersion);
  const records = useMemo(() => page?.records ?? [], [page]);
  // The failed filter works on the page at hand.
  const failedCount = records.filter((e) => e.status === "failed").length;
  const visible = useMemo(
    () => (failedOnly ? records.filter((e) => e.status === "failed") : records),
    [failedOnly, records],
  );
  const actions = useHistoryActions(visible, reload);
  const retryProps = useRetryAndReload(reload);
  const total = page?.total ?? 0;

  if (!signedIn) return <HistoryAuthPrompt variant="page" onOpenAuth={openAuth} />;

  const filtered = search !== "" || mode !== "" || failedOnly;
  const range = pageRangeText(page?.offset ?? offset, total);
  const openDocument = (id: string) =>
    void navigate(`/documents/${id}`, { state: { from: "history" } });
  return (
    <div className="flex flex-col gap-phi-3">
      <div className="flex flex-wrap items-center gap-phi-2">
        <select
          aria-label={T.modeFilter}
          value={mode}
          onChange={(event) => setMode(event.target.value as RecordKind | "")}
          className="h-9 rounded-phi-md border border-border bg-background px-2 text-sm"
        >
          <option value="">{T.allModes}</option>
          {RECORD_KINDS.map((kind) => (
            <option key={kind} value={kind}>
              {RECORD_KIND_LABELS[kind]}
            </option>
          ))}
        </select>
        <div role="group" aria-label={T.statusFilter} className="flex gap-1">
          <Button
            size="sm"
            variant={failedOnly ? "ghost" : "secondary"}
            aria-pressed={!failedOnly}
            onClick={() => setFailedOnly(false)}
          >
            {T.allStatuses}
          </Button>
          <Button
            size="sm"
            variant={failedOnly ? "secondary" : "ghost"}
            aria-pressed={failedOnly}
            onClick={() => setFailedOnly(true)}
          >
            {T.failedStatus}{" "}
            <span className="ml-1 tabular-nums" data-testid="failed-count">
              {failedCount}
            </span>
          </Button>
        </div>
        <div className="flex-1" />
        {actions.selectionMode ? (
          <SelectionButtons actions={actions} withSelectAll />
        ) : visible.length > 0 ? (
          <Button size="sm" variant="ghost" onClick={actions.openSelection}>
            {HISTORY_VIEW_TEXTS.select}
          </Button>
        ) : null}
      </div>
      {loading && !page ? (
        <p className="text-sm text-muted-foreground">{HISTORY_VIEW_TEXTS.loading}</p>
      ) : error ? (
        <HistoryLoadFailure text={error} onRetry={reload} />
      ) : visible.length === 0 ? (
        <Empty title={T.noActivity} hint={filtered ? T.noActivityMatch : T.noActivityHint} />
      ) : (
        <HistoryEntryList
          entries={visible}
          {...entryListActions(actions)}
          onOpen={(entry) => void navigate(`/history/${entry.id}`)}
          {...retryProps}
          now={now}
          resolveDocument={resolveRecordDocument}
          onOpenDocument={openDocument}
        />
      )}
      {range ? (
        <nav className="flex items-center justify-end gap-phi-2 text-sm">
          <span className="tabular-nums" data-testid="history-range">
            {range}
          </span>
          <Button
            size="sm"
            variant="outline"
            disabled={offset === 0}
            onClick={() => setOffset(previousOffset(offset))}
          >
            {T.previous}
          </Button>
          <Button
            size="sm"
            variant="outline"
            disabled={!hasNextPage(offset, total)}
            onClick={() => setOffset(offset + HISTORY_PAGE_SIZE)}
          >
            {T.next}
          </Button>
        </nav>
      ) : null}
      {actions.dialog}
    </div>
  );
}

/** "/history": the account's documents and its dictation records. */
export function HistoryOverviewPage() {
  const [tab, setTab] = useState<Tab>("documents");
  const [typed, setTyped] = useState("");
  const [search, setSearch] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => setSearch(typed.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed]);
  const tabs: { id: Tab; label: string }[] = [
    { id: "documents", label: T.documentsTab },
    { id: "activities", label: T.activitiesTab },
  ];
  return (
    <div className="flex h-full flex-col gap-phi-3 overflow-y-auto p-phi-4">
      <TabStrip tabs={tabs} selected={tab} onSelect={setTab} label={T.tabs} />
      <Input
        type="search"
        aria-label={tab === "documents" ? T.searchDocuments : T.searchActivities}
        placeholder={tab === "documents" ? T.searchDocuments : T.searchActivities}
        value={typed}
        onChange={(event) => setTyped(event.target.value)}
      />
      <div role="tabpanel">
        {tab === "documents" ? (
          <HistoryDocumentsList search={search} />
        ) : (
          <ActivitiesTab search={search} />
        )}
      </div>
    </div>
  );
}
