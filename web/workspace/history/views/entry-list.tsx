import { Button, cn, Icon } from "../../../shared/ui";
import { audioExpiryLabel, isAudioAvailable } from "../audio";
import {
  formatHistoryDate,
  historyPreview,
  RECORD_KIND_LABELS,
  SOURCE_DEVICE_LABELS,
} from "../labels";
import type { HistoryEntry, SourceDevice } from "../records";
import { HistoryAudioPlayer, RecordStatusBadge } from "./audio-player";
import { HISTORY_VIEW_TEXTS as T } from "./texts";

export interface ResolvedDocument {
  id: string;
  title: string;
}

const DEVICE_ICONS: Record<SourceDevice, string> = {
  desktop: "fa-solid fa-desktop",
  web: "fa-solid fa-globe",
  mobile: "fa-solid fa-mobile-screen",
  unknown: "fa-solid fa-circle-question",
};

/** The text a copy of the record takes: its final text, else its raw text. */
export const recordText = (entry: HistoryEntry) => entry.finalText || entry.rawTranscript;

export function DocumentLinkLine({
  document,
  onOpen,
}: {
  document: ResolvedDocument | null;
  onOpen?: (documentId: string) => void;
}) {
  if (!document) {
    return <p className="text-xs text-muted-foreground">{T.insertedAtCaret}</p>;
  }
  return (
    <button
      type="button"
      className="self-start text-xs text-primary hover:underline"
      onClick={(event) => {
        event.stopPropagation();
        onOpen?.(document.id);
      }}
    >
      {`${T.openDocument} · ${document.title}`}
    </button>
  );
}

export interface HistoryEntryListProps {
  entries: HistoryEntry[];
  selectionMode: boolean;
  selectedIds: ReadonlySet<string>;
  onToggleSelect: (id: string) => void;
  onOpen: (entry: HistoryEntry) => void;
  onCopy: (entry: HistoryEntry) => void;
  onDelete: (entry: HistoryEntry) => void;
  onRetry?: (entry: HistoryEntry) => void;
  retryingId: string | null;
  now: number;
  resolveDocument?: (entry: HistoryEntry) => ResolvedDocument | null;
  onOpenDocument?: (documentId: string) => void;
}

/** The rows of a list of records, with their audio, status and actions. */
export function HistoryEntryList(props: HistoryEntryListProps) {
  const { now } = props;
  return (
    <ul className="flex flex-col divide-y divide-border">
      {props.entries.map((entry) => {
        const failed = entry.status === "failed";
        const available = isAudioAvailable(entry, now);
        const showPlayer =
          available || (failed && (entry.audioUrl !== null || entry.audioExpiresAt !== null));
        const canRetry = props.onRetry !== undefined && failed && available;
        const retrying = props.retryingId === entry.id;
        const text = recordText(entry);
        const selected = props.selectedIds.has(entry.id);
        const activate = () =>
          props.selectionMode ? props.onToggleSelect(entry.id) : props.onOpen(entry);
        return (
          <li
            key={entry.id}
            data-status={entry.status}
            className="group flex cursor-pointer items-start gap-phi-3 py-phi-3 hover:bg-secondary/50"
            onClick={activate}
          >
            {props.selectionMode ? (
              <input
                type="checkbox"
                aria-label={T.select}
                className="mt-1"
                checked={selected}
                onClick={(event) => event.stopPropagation()}
                onChange={() => props.onToggleSelect(entry.id)}
              />
            ) : null}
            <div className="flex min-w-0 flex-1 flex-col gap-1">
              <div className="flex flex-wrap items-center gap-phi-2 text-xs text-muted-foreground">
                <span className="font-medium text-foreground">
                  {RECORD_KIND_LABELS[entry.mode]}
                </span>
                <span className="flex items-center gap-1">
                  <Icon icon={DEVICE_ICONS[entry.sourceDevice]} />
                  {SOURCE_DEVICE_LABELS[entry.sourceDevice]}
                </span>
                <span>{formatHistoryDate(entry.createdAt)}</span>
                {failed ? (
                  <RecordStatusBadge expired={!available && !entry.audioUrl} recovered={false} />
                ) : available ? (
                  <span>{audioExpiryLabel(entry, now)}</span>
                ) : null}
              </div>
              <p className="line-clamp-2 text-sm">{historyPreview(text) || T.empty}</p>
              {props.resolveDocument ? (
                <DocumentLinkLine
                  document={props.resolveDocument(entry)}
                  onOpen={props.onOpenDocument}
                />
              ) : null}
              {showPlayer ? (
                <HistoryAudioPlayer entry={entry} variant="compact" now={now} showTtl={false} />
              ) : null}
            </div>
            <div
              className={cn(
                "flex shrink-0 gap-1",
                failed ? "" : "opacity-0 focus-within:opacity-100 group-hover:opacity-100",
              )}
              onClick={(event) => event.stopPropagation()}
            >
              {canRetry ? (
                <Button
                  variant="ghost"
                  size="sm"
                  aria-label={T.retry}
                  title={T.retry}
                  disabled={props.retryingId !== null}
                  onClick={() => props.onRetry?.(entry)}
                >
                  <Icon icon={cn("fa-solid fa-rotate-right", retrying && "fa-spin")} />
                </Button>
              ) : null}
              <Button
                variant="ghost"
                size="sm"
                aria-label={T.copyFinal}
                title={T.copyFinal}
                disabled={!text}
                onClick={() => props.onCopy(entry)}
              >
                <Icon icon="fa-regular fa-copy" />
              </Button>
              <Button
                variant="ghost"
                size="sm"
                aria-label={T.remove}
                title={T.remove}
                onClick={() => props.onDelete(entry)}
              >
                <Icon icon="fa-regular fa-trash-can" />
              </Button>
            </div>
          </li>
        );
      })}
    </ul>
  );
}
