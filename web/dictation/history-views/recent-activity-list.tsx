import { useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { HistoryAuthPrompt, useAuthStore, type HubAuthPath } from "../../account";
import { useDictationCommands } from "../../shared/layout-commands";
import { Button, cn } from "../../shared/ui";
import {
  entryListActions,
  HISTORY_VIEW_TEXTS,
  HistoryEntryList,
  HistoryLoadFailure,
  SelectionButtons,
  RECENT_ACTIVITY_LIMIT,
  useHistoryActions,
  useHistoryList,
  type HistoryEntry,
  type RecordKind,
  useMinuteClock,
} from "../../workspace";
import { useDictationStore } from "../dictation-store";
import { useRetryTranscription } from "../retry-transcription";
import { RECENT_TEXTS as T } from "./texts";

export interface RecentActivityListProps {
  mode: RecordKind;
  title: string;
  emptyMessage: string;
}

/** Opens the account portal from a sign-in invitation; the login page when no layout offers it. */
export function useOpenAuth(): (path: HubAuthPath) => void {
  const commands = useDictationCommands();
  const navigate = useNavigate();
  return (path) => {
    if (path === "register" && commands?.openAuth) commands.openAuth();
    else void navigate("/login");
  };
}

/** The retry of a list's rows; the list is read again after a retry that gave a record. */
export function useRetryAndReload(reload: () => void) {
  const { retry, retryingId } = useRetryTranscription();
  return {
    retryingId,
    onRetry: (entry: HistoryEntry) =>
      void retry(entry).then((read) => {
        if (read) reload();
      }),
  };
}

/** The last records of one kind, on the home page. */
export function RecentActivityList({ mode, title, emptyMessage }: RecentActivityListProps) {
  const signedIn = useAuthStore((s) => s.isAuthenticated);
  const openAuth = useOpenAuth();
  const navigate = useNavigate();
  const historyVersion = useDictationStore((s) => s.historyVersion);
  const query = useMemo(() => ({ mode, limit: RECENT_ACTIVITY_LIMIT, offset: 0 }), [mode]);
  const { page, loading, error, reload } = useHistoryList(query, historyVersion);
  const records = useMemo(() => page?.records ?? [], [page]);
  const actions = useHistoryActions(records, reload);
  const retryProps = useRetryAndReload(reload);
  const total = page?.total ?? 0;
  const now = useMinuteClock();

  if (!signedIn) {
    return (
      <section aria-label={title} className="flex flex-col gap-phi-2">
        <h3 className="text-sm font-semibold">{title}</h3>
        <HistoryAuthPrompt variant="section" onOpenAuth={openAuth} />
      </section>
    );
  }
  return (
    <section aria-label={title} className="flex w-full flex-col gap-phi-2 text-left">
      <div className="flex flex-wrap items-center gap-phi-2">
        <h3 className="flex-1 text-sm font-semibold">{title}</h3>
        {actions.selectionMode ? (
          <SelectionButtons actions={actions} />
        ) : (
          <>
            {records.length > 0 ? (
              <Button size="sm" variant="ghost" onClick={actions.openSelection}>
                {HISTORY_VIEW_TEXTS.select}
              </Button>
            ) : null}
            <Button size="sm" variant="ghost" onClick={() => void navigate("/history")}>
              {total > RECENT_ACTIVITY_LIMIT ? `${T.seeAll} (${total})` : T.seeAll}
            </Button>
          </>
        )}
      </div>
      {loading && !page ? (
        <p className="text-sm text-muted-foreground">{HISTORY_VIEW_TEXTS.loading}</p>
      ) : error ? (
        <HistoryLoadFailure text={error} onRetry={reload} />
      ) : records.length === 0 ? (
        <p className="text-sm text-muted-foreground">{emptyMessage}</p>
      ) : (
        <HistoryEntryList
          entries={records}
          {...entryListActions(actions)}
          onOpen={(entry) => void navigate(`/history/${entry.id}`)}
          {...retryProps}
          now={now}
        />
      )}
      {actions.dialog}
    </section>
  );
}

export function HistoryToggleButton({ open, onToggle }: { open: boolean; onToggle: () => void }) {
  return (
    <Button size="sm" variant="outline" aria-expanded={open} onClick={onToggle}>
      {open ? T.toggleOpen : T.toggleClosed}
    </Button>
  );
}

/** A side region holding the recent list. */
export function ActivityDrawer({
  className,
  ...list
}: RecentActivityListProps & { className?: string }) {
  return (
    <aside
      aria-label={T.drawer}
      className={cn(
        "flex w-full flex-col gap-phi-2 overflow-y-auto border-l border-border p-phi-3",
        className,
      )}
    >
      <RecentActivityList {...list} />
    </aside>
  );
}

/** The history toggle and, once opened, the drawer of recent activity under it (phones). */
export function RecentHistorySection(props: RecentActivityListProps) {
  const [open, setOpen] = useState(false);
  return (
    <div className="flex w-full flex-col items-center gap-phi-2">
      <HistoryToggleButton open={open} onToggle={() => setOpen((value) => !value)} />
      {open ? <ActivityDrawer className="border-l-0 border-t px-0" {...props} /> : null}
    </div>
  );
}
