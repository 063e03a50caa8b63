import { useState } from "react";
import { useNavigate, useParams } from "react-router";
import { useProcessRecordAsObservation } from "../../../consultation";
import { AssistantSessionStore, isAiRecordKind, useRetryTranscription } from "../../../dictation";
import { isMobileWeb } from "../../../shared/platform";
import { Button, ConfirmDialog, Icon, toast } from "../../../shared/ui";
import { isAudioAvailable } from "../audio";
import { parseAssistantEditSummary } from "../edit-summary";
import { useDeleteHistoryRecords, useHistoryRecord } from "../hooks";
import {
  formatHistoryDate,
  RECORD_KIND_LABELS,
  RECORD_TEXT_LABELS,
  SOURCE_DEVICE_LABELS,
} from "../labels";
import { documentLinkOf } from "../link-store";
import type { HistoryEntry } from "../records";
import { RecordStatusBadge } from "../views/audio-player";
import { copySelectionAsPlainText } from "../views/copy-selection";
import { useMinuteClock } from "../views/clock";
import { RecordRetryPanel } from "../views/retry-panel";
import { HISTORY_VIEW_TEXTS } from "../views/texts";
import { RECORD_PAGE_TEXTS as T } from "./texts";

function headerOf(entry: HistoryEntry): { title: string; subtitle: string } {
  const date = formatHistoryDate(entry.createdAt);
  if (entry.mode === "assistant")
    return { title: T.titleAssistant, subtitle: T.subtitleAssistant + date };
  if (entry.mode === "ambient_transcription") {
    return { title: T.titleConsultation, subtitle: T.subtitleAmbient + date };
  }
  return {
    title: T.titleDictation,
    subtitle: `${date} · ${SOURCE_DEVICE_LABELS[entry.sourceDevice]}`,
  };
}

function copyText(text: string) {
  navigator.clipboard.writeText(text).then(
    () => toast({ title: HISTORY_VIEW_TEXTS.copied, description: HISTORY_VIEW_TEXTS.copiedText }),
    () =>
      toast({
        title: HISTORY_VIEW_TEXTS.error,
        description: HISTORY_VIEW_TEXTS.copyFailed,
        variant: "destructive",
      }),
  );
}

function TextSection({
  label,
  text,
  children,
  labelHidden = false,
}: {
  label: string;
  text: string;
  children?: React.ReactNode;
  /** The label already stands above, as the summary of a collapsible section. */
  labelHidden?: boolean;
}) {
  return (
    <section className="flex flex-col gap-phi-2">
      <div className="flex items-center gap-phi-2">
        <h2 className={labelHidden ? "sr-only" : "flex-1 text-sm font-semibold"}>{label}</h2>
        {labelHidden ? <span className="flex-1" /> : null}
        {text ? (
          <Button size="sm" variant="ghost" onClick={() => copyText(text)}>
            <Icon icon="fa-regular fa-copy" className="mr-phi-2" />
            {T.copy}
          </Button>
        ) : null}
      </div>
      {children ?? (
        <p className="whitespace-pre-wrap text-sm">{text || HISTORY_VIEW_TEXTS.empty}</p>
      )}
    </section>
  );
}

function RecordTexts({
  entry,
  retrying,
  now,
}: {
  entry: HistoryEntry;
  retrying: boolean;
  now: number;
}) {
  const labels = RECORD_TEXT_LABELS[entry.mode];
  const edit = entry.mode === "assistant" ? parseAssistantEditSummary(entry.finalText) : null;
  if (edit) {
    return (
      <section className="flex flex-col gap-phi-3" onCopy={copySelectionAsPlainText}>
        <h2 className="text-sm font-semibold">{T.editHeading}</h2>
        <TextSection label={T.instruction} text={edit.instruction} />
        <TextSection label={T.changes} text={edit.body} />
        {entry.rawTranscript && entry.rawTranscript.trim() !== edit.instruction ? (
          <TextSection label={T.rawTranscript} text={entry.rawTranscript} />
        ) : null}
      </section>
    );
  }
  const failed = entry.status === "failed";
  let body: React.ReactNode = null;
  if (retrying) {
    body = (
      <div role="status" className="text-sm text-muted-foreground">
        <p className="font-medium">{T.retrying}</p>
        <p>{T.retryingHint}</p>
      </div>
    );
  } else if (!entry.finalText && failed) {
    body = (
      <p className="text-sm text-muted-foreground">
        {isAudioAvailable(entry, now) ? T.noTextCached : T.noTextGone}
      </p>
    );
  }
  return (
    <div className="flex flex-col gap-phi-4" onCopy={copySelectionAsPlainText}>
      <TextSection label={labels.final} text={entry.finalText}>
        {body ?? undefined}
      </TextSection>
      <details className="flex flex-col gap-phi-2">
        <summary className="cursor-pointer text-sm font-semibold">{labels.raw}</summary>
        <TextSection label={labels.raw} text={entry.rawTranscript} labelHidden />
      </details>
    </div>
  );
}

/** "/history/:id": one record, its texts, its audio and what can be done with it. */
export function HistoryRecordPage() {
  const { id = "" } = useParams();
  // Another record starts afresh: no retry state of the previous one.
  return <RecordView key={id} id={id} />;
}

function RecordView({ id }: { id: string }) {
  const navigate = useNavigate();
  const phone = isMobileWeb();
  const { entry, loading, error } = useHistoryRecord(id);
  const retry = useRetryTranscription();
  const processing = useProcessRecordAsObservation();
  const { remove } = useDeleteHistoryRecords();
  const [asking, setAsking] = useState(false);
  const now = useMinuteClock();

  if (!entry) {
    if (loading) return <p className="p-phi-4 text-sm text-muted-foreground">{T.loading}</p>;
    return (
      <div role="alert" className="flex flex-col items-start gap-phi-2 p-phi-4">
        <p>{error ?? T.notFound}</p>
        <Button variant="outline" onClick={() => void navigate("/history")}>
          {T.backToHistory}
        </Button>
      </div>
    );
  }

  const { title, subtitle } = headerOf(entry);
  const available = isAudioAvailable(entry, now);
  const failed = entry.status === "failed" && !retry.recovered;
  const link = documentLinkOf(entry.id);
  const documentId = link?.documentId ?? entry.documentId;
  const retrying = retry.retryingId === entry.id;
  const canProcess =
    entry.mode === "voice_dictation" &&
    (entry.rawTranscript.trim() !== "" || entry.finalText.trim() !== "" || available);

  const confirmDelete = () => {
    remove(entry.id).then(
      () => {
        toast({ title: HISTORY_VIEW_TEXTS.removed, description: HISTORY_VIEW_TEXTS.removedOne });
        AssistantSessionStore.getState().endSession();
        void navigate("/history", { replace: true });
      },
      (failure: unknown) =>
        toast({
          title: HISTORY_VIEW_TEXTS.error,
          description:
            (failure instanceof Error && failure.message) || HISTORY_VIEW_TEXTS.removeFailed,
          variant: "destructive",
        }),
    );
  };

  const panel = (
    <RecordRetryPanel
      entry={entry}
      retrying={retrying}
      retryError={retry.retryError}
      recovered={retry.recovered}
      onRetry={() => void retry.retry(entry)}
      now={now}
      variant={phone ? "mobile" : "desktop"}
    />
  );

  return (
    <div className="flex h-full flex-col overflow-y-auto">
      <header className="flex items-center gap-phi-2 border-b border-border px-phi-3 py-phi-2">
        <Button variant="ghost" size="sm" onClick={() => void navigate("/history")}>
          <Icon icon="fa-solid fa-arrow-left" className="mr-phi-2" />
          {phone ? T.back : T.history}
        </Button>
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-lg font-semibold">{title}</h1>
          <p className="truncate text-xs text-muted-foreground">{subtitle}</p>
        </div>
        <Button
          variant="ghost"
          size="sm"
          aria-label={T.remove}
          title={T.remove}
          onClick={() => setAsking(true)}
        >
          <Icon icon="fa-regular fa-trash-can" className={phone ? "" : "mr-phi-2"} />
          {phone ? null : T.remove}
        </Button>
      </header>
      <div className="flex flex-col gap-phi-4 p-phi-4">
        <div className="flex flex-wrap items-center gap-phi-2 text-xs text-muted-foreground">
          <span className="flex items-center gap-1 font-medium text-foreground">
            {isAiRecordKind(entry.mode) ? <Icon icon="fa-duotone fa-solid fa-sparkles" /> : null}
            {RECORD_KIND_LABELS[entry.mode]}
          </span>
          <span>{SOURCE_DEVICE_LABELS[entry.sourceDevice]}</span>
          {entry.language ? <span>{entry.language}</span> : null}
          <span>{formatHistoryDate(entry.createdAt)}</span>
          {failed || retry.recovered ? (
            <RecordStatusBadge expired={failed && !available} recovered={retry.recovered} />
          ) : null}
        </div>
        {documentId ? (
          <Button
            variant="outline"
            size="sm"
            className="self-start"
            onClick={() =>
              void navigate(`/documents/${documentId}`, { state: { from: "history" } })
            }
          >
            <Icon icon="fa-duotone fa-solid fa-file" className="mr-phi-2" />
            {link?.documentTitle ? `${T.openDocument} · ${link.documentTitle}` : T.openDocument}
          </Button>
        ) : null}
        {canProcess ? (
          <div className="flex flex-col items-start gap-1">
            <Button
              variant="secondary"
              disabled={processing.processing || retry.retrying}
              onClick={() => void processing.process(entry)}
            >
              <Icon icon="fa-duotone fa-solid fa-sparkles" className="mr-phi-2" />
              {processing.processing ? T.processing : T.process}
            </Button>
            {processing.error ? (
              <p role="alert" className="text-sm text-destructive">
                {processing.error}
              </p>
            ) : null}
          </div>
        ) : null}
        {phone ? null : panel}
        <RecordTexts entry={entry} retrying={retrying} now={now} />
      </div>
      {phone ? panel : null}
      <ConfirmDialog
        open={asking}
        onOpenChange={setAsking}
        title={HISTORY_VIEW_TEXTS.removeOneTitle}
        description={HISTORY_VIEW_TEXTS.removeOneText}
        confirmLabel={HISTORY_VIEW_TEXTS.remove}
        destructive
        onConfirm={confirmDelete}
      />
    </div>
  );
}
